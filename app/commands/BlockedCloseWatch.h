#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>

class QWidget;

// Qt drops the window manager's request to close a window that a modal box blocks: the window
// never gets a close event. This watch sees the request where it arrives, among the window
// system's own events, and remembers it while it is armed (while a box is up). The window system
// of X11 only: elsewhere nothing is seen.
class TBlockedCloseWatch final : public QAbstractNativeEventFilter {
public:
    explicit TBlockedCloseWatch(QWidget &window);
    ~TBlockedCloseWatch() override;
    TBlockedCloseWatch(const TBlockedCloseWatch &) = delete;
    TBlockedCloseWatch &operator=(const TBlockedCloseWatch &) = delete;

    // Forgets any earlier request and watches from now on.
    void Arm();
    // Stops watching; whether a close was asked for while armed.
    bool Disarm();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWidget &FWindow;
    bool FArmed = false;
    bool FCloseAsked = false;
    std::uint32_t FProtocols = 0; // the atoms WM_PROTOCOLS and WM_DELETE_WINDOW, once looked up
    std::uint32_t FDeleteWindow = 0;
};
