#pragma once

#include "Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One box the window showed: its kind (error, warning, style, failure, application), title and text.
struct TBox {
    QString kind, title, text;
    bool operator==(const TBox &) const = default;
};

// The dialog seam for tests: every box recorded, in the order shown, and none on the screen.
class TRecordingDialogs final : public IDialogs {
public:
    QList<TBox> boxes;
    // Called as each box is shown, with the box recorded: what the window shows behind it.
    std::function<void(const TBox &)> onBox;

    // Every box as "kind|title|text".
    QStringList Shown() const;

    void ShowError(const QString &text) override;
    void ShowWarning(const QString &text) override;
    void ShowStyleError(const QString &text) override;
    void ShowFailure(const QString &title, const QString &text) override;
    void ShowApplicationError(const QString &text) override;

private:
    void Record(const TBox &box);
};

// The boxes as Shown() gives them.
QString ErrorBox(const QString &text);   // a failed request's box: "error|Error|Error:" + text
QString FailureBox(const QString &text); // the standard failure box: "failure|Brisora|" + text
// The standard failure box of an icon that is not in the cache.
QString MissingIconBox(const QString &cachePath);
