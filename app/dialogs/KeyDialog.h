#pragma once

#include "app/dialogs/ServiceKeyQuestion.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

class QKeyEvent;

namespace Ui {
class KeyDialog;
}

// The modal dialog that asks for the service key: what the key is and where to get one (the
// address to type), why it is asked for, one masked field that can show what was typed,
// "Guardar" and "Cancelar". It takes a key only when it is 32 hexadecimal characters and the
// question's keep() has kept it; otherwise it says why under the field and stays open with what
// was typed, until the text changes. Its layout is KeyDialog.ui's.
class TKeyDialog final : public QDialog {
    Q_OBJECT

public:
    explicit TKeyDialog(TServiceKeyQuestion question, QWidget *parent = nullptr);
    ~TKeyDialog() override;

    // Shows the dialog until it is closed: the key kept, or nothing.
    std::optional<QString> Ask();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Save();
    void ShowProblem(const QString &text);
    void HideProblem();
    void FitToTexts();

    TServiceKeyQuestion FQuestion;
    std::optional<QString> FKey;
    std::unique_ptr<Ui::KeyDialog> ui;
};
