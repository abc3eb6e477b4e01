#pragma once

#include <QEvent>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// Registers the skins carried as resources and applies them to the whole application.
// "Windows" is the platform's own look: the application's original style and palette.
//
// A skin is a Qt style, a palette and a style sheet. The style and the palette go to the
// application; the style sheet goes to each window rather than to the application, so that a
// window may keep parts of itself out of Qt's style sheet engine (TSkinScope): every window is
// first sent a StyleSheetChange event, and one that does not accept it gets the sheet on itself.
class TStyleManager {
public:
    // `skinFolder` is the resource folder holding the *.skin files (tests pass their own).
    // `showStyleError` shows the modal box titled "Error" with one Close button.
    explicit TStyleManager(QString skinFolder = QStringLiteral(":/skins"),
                           std::function<void(const QString &)> showStyleError = {});
    ~TStyleManager();
    TStyleManager(const TStyleManager &) = delete;
    TStyleManager &operator=(const TStyleManager &) = delete;

    // The program's one instance (carried skins, real boxes); the window sets its box through
    // SetErrorBox.
    static TStyleManager &Instance();

    // Applies the skin of that name (case-insensitive). False when there is none, after the box
    // "Style '%s' not found" when asked. The first use registers every carried skin and throws
    // EBrisoraError("Unable to load style '%s'" / "Unable to load styles: %s") when any fails.
    bool TrySetStyle(const QString &name, bool showErrorDialog);
    // As TrySetStyle without a box; throws EBrisoraError("Style '%s' not found").
    void SetStyle(const QString &name);
    // "Windows" first, then the registered skins in the fixed listing order.
    QStringList StyleNames();
    // The looks the program carries, in their fixed listing order: "Windows", then the seven
    // carried skins. The one list of them; nothing needs to be registered for it.
    static QStringList CarriedLookNames();
    QString ActiveStyleName() const;
    void SetErrorBox(std::function<void(const QString &)> showStyleError);

    // The style sheet of the look applied last, by any manager: empty for the platform's look.
    static QString CurrentStyleSheet();
    // The event a window gets when the style sheet changes; a window that skins its parts itself
    // accepts it and reads CurrentStyleSheet.
    static QEvent::Type StyleSheetChange();
    // Gives a window the current style sheet: by the event, else on itself, unless a widget it
    // belongs to carries a style sheet already (a popup, a dialog of a skinned control).
    static void ApplyStyleSheet(QWidget *window);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
