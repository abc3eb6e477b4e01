#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Registers the skins carried as resources and applies them to the whole application.
// "Windows" is the platform's own look: the application's original style and palette.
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
    QString ActiveStyleName() const;
    void SetErrorBox(std::function<void(const QString &)> showStyleError);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
