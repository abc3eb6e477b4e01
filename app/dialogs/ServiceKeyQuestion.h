#pragma once

#include <QString>
#include <functional>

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
