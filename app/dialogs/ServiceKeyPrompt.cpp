#include "app/dialogs/ServiceKeyPrompt.h"

#include "app/commands/CommandGivenUp.h"
#include "app/dialogs/Dialogs.h"
#include "service/ServiceKeyFile.h"

TServiceKeyPrompt::TServiceKeyPrompt(IDialogs &dialogs, QString configFile)
    : FDialogs(dialogs), FConfigFile(std::move(configFile))
{
}

void TServiceKeyPrompt::CommandStarted()
{
    ++FCommand;
}

std::optional<QString> TServiceKeyPrompt::BeforeRequest(const TServiceSettings &settings)
{
    if (FGivenUp || !TServiceSettings::IsLiveService(settings.serviceBaseAddress))
        return std::nullopt;
    // The rest of the command that got the refusal goes on as it is; the next one asks.
    const bool refused = FRefusedInCommand >= 0 && FRefusedInCommand != FCommand;
    if (!settings.serviceKey.isEmpty() && !refused)
        return std::nullopt;

    TServiceKeyQuestion question;
    question.reason = refused ? TServiceKeyQuestion::TReason::KeyRefused : TServiceKeyQuestion::TReason::NoKey;
    question.keyFromEnvironment = settings.keyFromEnvironment;
    question.configFile = FConfigFile;
    if (!settings.keyFromEnvironment && !FConfigFile.isEmpty())
        question.fileProblem = ConfigFileProblem(FConfigFile);
    question.keep = [keyFromEnvironment = settings.keyFromEnvironment, this](const QString &key) {
        // A key of the environment's is replaced for this run only: the variable would outrank
        // whatever the file held at the next start. With no configuration file, there is no
        // place to keep one beyond the run.
        return keyFromEnvironment || FConfigFile.isEmpty() ? QString() : WriteServiceKey(FConfigFile, key);
    };
    FRefusedInCommand = -1;
    std::optional<QString> key = FDialogs.AskServiceKey(question);
    if (!key) {
        FGivenUp = true;
        throw ECommandGivenUp();
    }
    return key;
}

void TServiceKeyPrompt::AfterRequest(const TRequestAddress &request, int failedStatus)
{
    // Only a refusal of the key itself asks again: a request that never carried it says nothing
    // about the key. Requests to another service never ask (BeforeRequest).
    if (failedStatus == 401 && request.carriesKey)
        FRefusedInCommand = FCommand;
}
