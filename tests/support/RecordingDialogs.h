#pragma once

#include "app/dialogs/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One box the window showed: its kind (error, warning, style, failure, application, key), title and
// text. The key dialog's text says why it was asked for: "no key" or "key refused", with
// ", from the environment" when the key in use came from there.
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
    // What the key dialog answers, one after the other: a key, which the question's keep() is
    // given as Guardar gives it, or nothing for Cancelar. When none is left, Cancelar. A key that
    // keep() does not keep is answered as the user who then cancels.
    QList<std::optional<QString>> keyAnswers;
    // Why keep() did not keep a key, in order.
    QStringList keepFailures;

    // Every box as "kind|title|text".
    QStringList Shown() const;

    void ShowError(const QString &text) override;
    void ShowWarning(const QString &text) override;
    void ShowStyleError(const QString &text) override;
    void ShowFailure(const QString &title, const QString &text) override;
    void ShowApplicationError(const QString &text) override;
    std::optional<QString> AskServiceKey(const TServiceKeyQuestion &question) override;

private:
    void Record(const TBox &box);
};

// The boxes as Shown() gives them.
QString ErrorBox(const QString &text);   // a failed request's box: "error|Error|Error:" + text
QString FailureBox(const QString &text); // the standard failure box: "failure|Brisora|" + text
// The key dialog's record for a question of that reason.
QString KeyDialogBox(TServiceKeyQuestion::TReason reason, bool keyFromEnvironment = false);
// The standard failure box of an icon that is not in the cache.
QString MissingIconBox(const QString &cachePath);
