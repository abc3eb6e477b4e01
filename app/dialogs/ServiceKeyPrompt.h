#pragma once

#include "service/Settings.h"
#include "service/WeatherRequests.h"

#include <QString>
#include <optional>

class IDialogs;

// When the window asks the user for the service key, and what it does with the answer. Only
// requests to the live service's address ask, before they are sent: when no key is known, and in
// the first command after one in which the service refused the key (HTTP 401). A key given is
// kept in the configuration file, or for this run only when the key in use came from the
// environment or there is no configuration file. Once the user gives up the dialog, it does not
// come back in this run.
class TServiceKeyPrompt {
public:
    // `configFile`: where a key given is kept, empty when there is no such file.
    TServiceKeyPrompt(IDialogs &dialogs, QString configFile);

    // A command of the user's begins.
    void CommandStarted();
    // Before a request is built with `settings`: asks for the key when that is due, and gives
    // back the key the user gave, for the caller to build this request and the later ones with;
    // none when nothing was asked. Throws ECommandGivenUp when the user gives up, so that the
    // command ends before anything is sent.
    [[nodiscard]] std::optional<QString> BeforeRequest(const TServiceSettings &settings);
    // After the request built as `request`: `failedStatus` is the HTTP status that failed it, 0
    // when none.
    void AfterRequest(const TRequestAddress &request, int failedStatus);

private:
    IDialogs &FDialogs;
    QString FConfigFile;
    int FCommand = 0;
    int FRefusedInCommand = -1; // the command whose request the service refused the key to, or -1
    bool FGivenUp = false;
};
