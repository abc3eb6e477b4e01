#pragma once

#include <QString>
#include <QStringList>

// How long a fetch may take and how much it may bring: the defaults of the program and of every
// HTTP client.
struct TTransferLimits {
    int connectTimeoutMs = 15000;  // a connection that cannot be made within this fails
    int stallTimeoutMs = 30000;    // an answer that sends nothing for this long fails
    // The whole answer, the redirects before it included, must have arrived within this: a
    // server that trickles its answer cannot hold the window for ever.
    int transferTimeoutMs = 60000;
    // Interim (1xx) answers taken before the answer; a server rarely sends more than two.
    int maxInterimAnswers = 16;
    qint64 maxAnswerBytes = 32LL * 1024 * 1024;
};

// Where the program finds the weather service, and how long it waits for it.
struct TServiceSettings : TTransferLimits {
    QString serviceBaseAddress;   // scheme and host (and port), no trailing "/"
    QString serviceKey;           // never shown, logged or written anywhere
    QString iconBaseAddress;      // scheme and host of the image server
    QString caFile;               // trusted authorities for HTTPS (PEM); empty: the system's bundle

    static constexpr const char *DefaultServiceBaseAddress = "https://api.openweathermap.org";
    static constexpr const char *DefaultIconBaseAddress = "https://openweathermap.org";

    // Environment (BRISORA_SERVICE_URL, BRISORA_SERVICE_KEY, BRISORA_ICON_URL), else brisora.ini in
    // the user's configuration folder (keys ServiceUrl, ServiceKey, IconUrl), else the defaults.
    static TServiceSettings Load();
    // The configuration file Load() reads.
    static QString ConfigFilePath();

    // One line for each thing about these settings that the person starting the program should
    // fix: a configuration file holding a key that other users can read (or change), and the
    // real service with no key. None of them shows the key.
    QStringList StartupWarnings(const QString &configFile = ConfigFilePath()) const;
};
