#pragma once

#include "app/ServiceKeyQuestion.h"

#include <QDialog>
#include <QString>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The modal dialog that asks for the service key: what the key is and where to get one, why it
// is asked for, one masked field that can show what was typed, "Guardar" and "Cancelar". It
// takes a key only when it is 32 hexadecimal characters and the question's keep() has kept it;
// otherwise it says why next to the field and stays open with what was typed.
class TKeyDialog final : public QDialog {
    Q_OBJECT

public:
    explicit TKeyDialog(TServiceKeyQuestion question, QWidget *parent = nullptr);
    ~TKeyDialog() override;

    // Shows the dialog until it is closed: the key kept, or nothing.
    std::optional<QString> Ask();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Save();
    void ShowProblem(const QString &text);
    void FitToTexts();

    TServiceKeyQuestion FQuestion;
    std::optional<QString> FKey;
    int FWidth = 0;
    QLabel *lblMotivo = nullptr;
    QLabel *lblDestino = nullptr;
    QLineEdit *edtClave = nullptr;
    QCheckBox *chkMostrar = nullptr;
    QLabel *lblAviso = nullptr;
    QPushButton *btnGuardar = nullptr;
    QPushButton *btnCancelar = nullptr;
};
