#pragma once

#include <QString>
#include <QStringList>

// How long a fetch may take and how much it may bring: the defaults of the program and of every
// HTTP client.
struct TTransferLimits {
    int connectTimeoutMs = 15000; // a connection that cannot be made within this fails
    int stallTimeoutMs = 30000;   // an answer that sends nothing for this long fails
    // The whole answer, the redirects before it included, must have arrived within this: a
    // server that trickles its answer cannot hold the window for ever.
    int transferTimeoutMs = 60000;
    // Interim (1xx) answers taken before the answer; a server rarely sends more than two.
    int maxInterimAnswers = 16;
    qint64 maxAnswerBytes = 32LL * 1024 * 1024;
};

// Where the program finds the weather service, and how long it waits for it.
struct TServiceSettings : TTransferLimits {
    QString serviceBaseAddress;      // scheme and host (and port), no trailing "/"
    QString serviceKey;              // never shown or logged; written only into the configuration file
    bool keyFromEnvironment = false; // serviceKey came from BRISORA_SERVICE_KEY
    QString iconBaseAddress;         // scheme and host of the image server
    // For tests: the authorities that HTTPS servers must be signed by (PEM) instead of the system's
    // bundle, and "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" entries that send the connections
    // meant for one address to another (libcurl's CURLOPT_CONNECT_TO). Certificates are checked
    // against the name in the address either way.
    QString caFile;
    QStringList connectTo;

    static constexpr const char *DefaultServiceBaseAddress = "https://api.openweathermap.org";
    static constexpr const char *DefaultIconBaseAddress = "https://openweathermap.org";

    // Environment (BRISORA_SERVICE_URL, BRISORA_SERVICE_KEY, BRISORA_ICON_URL), else brisora.ini in
    // the user's configuration folder (keys ServiceUrl, ServiceKey, IconUrl), else the defaults.
    // The settings for tests come from the environment only (BRISORA_CA_FILE,
    // BRISORA_TEST_CONNECT_TO, comma-separated).
    static TServiceSettings Load();
    // Whether a base address is the live service's: https and the default host, in any letter
    // case, with no port or port 443. Only there does the program ask the user for a key.
    static bool IsLiveService(const QString &baseAddress);
    // The configuration file Load() reads: brisora.ini in UserConfigFolder(). Empty when the user
    // has no configuration folder (no absolute XDG_CONFIG_HOME or HOME): nothing is read then, and
    // a key given in the window serves for this run only.
    static QString ConfigFilePath();

    // One line for each thing about these settings that the person starting the program should
    // fix: a configuration file holding a key that other users can read (or change), the real
    // service with no key (the window asks for one), and settings meant for tests in force. None
    // of them shows the key.
    QStringList StartupWarnings(const QString &configFile = ConfigFilePath()) const;
};
