#pragma once

#include <QString>
#include <QStringList>

class IDialogs;

// Registers the skins carried as resources and applies them to the whole application.
// "Windows" is the platform's own look: the application's original style and palette.
class TStyleManager {
public:
    // `skinFolder` is the resource folder holding the *.skin files (tests pass their own).
    explicit TStyleManager(QString skinFolder = QStringLiteral(":/skins"), IDialogs *dialogs = nullptr);
    ~TStyleManager();

    // The program's one instance (carried skins, real boxes).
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

private:
    struct TImpl;
    TImpl *FImpl;
};
