#include "app/dialogs/ServiceKeyPrompt.h"

#include "app/commands/CommandGivenUp.h"
#include "app/dialogs/Dialogs.h"
#include "service/ServiceKeyFile.h"

TServiceKeyPrompt::TServiceKeyPrompt(TServiceSettings &settings, IDialogs &dialogs, QString configFile)
    : FSettings(settings), FDialogs(dialogs), FConfigFile(std::move(configFile))
{
}

void TServiceKeyPrompt::CommandStarted()
{
    ++FCommand;
}

void TServiceKeyPrompt::BeforeRequest()
{
    if (FGivenUp || !TServiceSettings::IsLiveService(FSettings.serviceBaseAddress))
        return;
    // The rest of the command that got the refusal goes on as it is; the next one asks.
    const bool refused = FRefusedInCommand >= 0 && FRefusedInCommand != FCommand;
    if (!FSettings.serviceKey.isEmpty() && !refused)
        return;

    TServiceKeyQuestion question;
    question.reason = refused ? TServiceKeyQuestion::TReason::KeyRefused : TServiceKeyQuestion::TReason::NoKey;
    question.keyFromEnvironment = FSettings.keyFromEnvironment;
    question.configFile = FConfigFile;
    if (!FSettings.keyFromEnvironment && !FConfigFile.isEmpty())
        question.fileProblem = ConfigFileProblem(FConfigFile);
    question.keep = [this](const QString &key) {
        // A key of the environment's is replaced for this run only: the variable would outrank
        // whatever the file held at the next start. With no configuration file, there is no
        // place to keep one beyond the run.
        return FSettings.keyFromEnvironment || FConfigFile.isEmpty() ? QString() : WriteServiceKey(FConfigFile, key);
    };
    FRefusedInCommand = -1;
    const std::optional<QString> key = FDialogs.AskServiceKey(question);
    if (!key) {
        FGivenUp = true;
        throw ECommandGivenUp();
    }
    FSettings.serviceKey = *key;
}

void TServiceKeyPrompt::AfterRequest(const QString &address, int failedStatus)
{
    if (failedStatus == 401 && TServiceSettings::IsLiveService(FSettings.serviceBaseAddress) && KeySentTo(address))
        FRefusedInCommand = FCommand;
}

bool TServiceKeyPrompt::KeySentTo(const QString &address) const
{
    // A "#" typed into a box cuts the query there, the key with it.
    return !FSettings.serviceKey.isEmpty() && !address.contains(u'#')
           && address.endsWith(QStringLiteral("&APPID=") + FSettings.serviceKey);
}
