#pragma once

#include "app/dialogs/ServiceKeyQuestion.h"

#include <QString>
#include <optional>

class QWidget;

// Every modal box of the program goes through this seam; tests hand in a recorder.
class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Title "Error", error icon, one OK button (a failed request: text is "Error:" + message).
    virtual void ShowError(const QString &text) = 0;
    // Title "Warning", warning icon, one OK button (a reader's count-0 box).
    virtual void ShowWarning(const QString &text) = 0;
    // Title "Error", error icon, one Close button (the style manager's "Style '%s' not found").
    virtual void ShowStyleError(const QString &text) = 0;
    // The event loop's standard box for a failure no handler caught: the program's title, the
    // message as given (the caller adds the full stop), error icon, one OK button.
    virtual void ShowFailure(const QString &title, const QString &text) = 0;
    // Title "Application Error", one OK button: start-up cannot go on.
    virtual void ShowApplicationError(const QString &text) = 0;
    // The key dialog (title "Clave del servicio", "Guardar" and "Cancelar"): the key given and
    // kept, or nothing when the user gave up (Cancelar, Esc, closing it).
    virtual std::optional<QString> AskServiceKey(const TServiceKeyQuestion &question) = 0;
};

// The real boxes (QMessageBox).
IDialogs &DefaultDialogs();
// The window the real boxes belong to: each box is its child, centred on it and kept above it by
// the window system, the boxes that follow another included. Until a window is given (the
// start-up's boxes) and after it is gone, boxes have no parent.
void SetDialogsWindow(QWidget *window);
