#pragma once

#include <QString>
#include <functional>
#include <optional>

// What the key dialog is to say, and how it keeps the key the user gives.
struct TServiceKeyQuestion {
    enum class TReason {
        NoKey,      // no key known yet
        KeyRefused, // the service answered the key in use with HTTP 401
    };
    TReason reason = TReason::NoKey;
    // The key in use came from the environment variable BRISORA_SERVICE_KEY: a key given now
    // serves for this run only and is never written to a file.
    bool keyFromEnvironment = false;
    // The configuration file that keeps a key given; empty when there is none (no configuration
    // folder), and a key given serves for this run only.
    QString configFile;
    // Why that file cannot take a key, known before asking; empty when nothing speaks against it.
    QString fileProblem;
    // Keeps a key the dialog took (32 lower-case hexadecimal characters). Returns an empty text
    // when kept, else why not: the dialog then shows it and stays open.
    std::function<QString(const QString &key)> keep;
};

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
