/*
 * Drives TServiceKeyPrompt through runs of commands: CommandStarted opens a command, BeforeRequest
 * may show the dialog and return a new key, and AfterRequest reports a request's address and
 * status. A refusal reported to AfterRequest has no effect until the next CommandStarted, so the
 * order of these calls is what the tests are about. QTest runs init before each test function and
 * each data row, which resets the shared settings, scripted dialogs and folder. Asked turns one
 * BeforeRequest call into a yes or no by watching the dialogs.
 */
#include "app/commands/CommandGivenUp.h"
#include "app/dialogs/ServiceKeyPrompt.h"
#include "service/Settings.h"
#include "service/WeatherRequests.h"
#include "tests/support/RecordingDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

// Key is the one a test starts with and GivenKey the one typed in the dialog; they must differ, or
// a replaced key would look like a kept one.
const QString Key = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString GivenKey = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString Live = QString::fromLatin1(TServiceSettings::DefaultServiceBaseAddress);

// Uses settings of its own, so the key in the address is independent of the one in FSettings.
TRequestAddress RequestWith(const QString &base, const QString &typed, const QString &key)
{
    TServiceSettings settings;
    settings.serviceBaseAddress = base;
    settings.serviceKey = key;
    return BuildRequestAddress(TWeatherRequest::CurrentByCity, typed, {}, settings);
}

} // namespace

// Lets QTest carry the type in a data column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TRequestAddress)

// When the window asks for the key, step by step through the commands of a run, with the
// dialog's answers scripted.
class TestServiceKeyPrompt : public QObject {
    Q_OBJECT

private slots:
    void init();

    void asksOnlyBeforeARequestToTheLiveService_data();
    void asksOnlyBeforeARequestToTheLiveService();
    void refusalAsksInTheNextCommandOnly_data();
    void refusalAsksInTheNextCommandOnly();
    void givingUpEndsTheCommandAndTheAsking();
    void keyGivenIsKeptWhereItBelongs_data();
    void keyGivenIsKeptWhereItBelongs();
    void fileProblemIsToldBeforeTyping();

private:
    // True when the request asked for the key; false when it went on without asking. A key
    // given is stored in FSettings, as the window does.
    bool Asked(TServiceKeyPrompt &prompt);

    // A fresh one for each test: a test may leave a folder where the file would go.
    std::optional<QTemporaryDir> FFolder;
    // Passed to each BeforeRequest call, not to the prompt's constructor, so a test can change it
    // between commands.
    TServiceSettings FSettings;
    TRecordingDialogs FDialogs;
    QString FConfigFile;
};

void TestServiceKeyPrompt::init()
{
    // Replacing the old QTemporaryDir also deletes its folder with whatever the previous test left
    // there.
    FFolder.emplace();
    QVERIFY(FFolder->isValid());
    FSettings = TServiceSettings();
    FSettings.serviceBaseAddress = Live;
    FDialogs.boxes.clear();
    FDialogs.keyAnswers.clear();
    FDialogs.keepFailures.clear();
    // Only a path: neither the file nor its Brisora folder is created here, so a file found later
    // was written by the prompt.
    FConfigFile = FFolder->filePath(QStringLiteral("Brisora/brisora.ini"));
}

bool TestServiceKeyPrompt::Asked(TServiceKeyPrompt &prompt)
{
    // Any recorded box counts as asking. When the dialog is given up, BeforeRequest throws and
    // nothing is returned, so tests of giving up call it directly.
    const qsizetype before = FDialogs.boxes.size();
    if (std::optional<QString> key = prompt.BeforeRequest(FSettings))
        FSettings.serviceKey = std::move(*key);
    return FDialogs.boxes.size() > before;
}

void TestServiceKeyPrompt::asksOnlyBeforeARequestToTheLiveService_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("asks");
    QTest::newRow("live, no key") << Live << QString() << true;
    // Host names ignore case and 443 is the default port of https, so this spelling names the same
    // service as the lower-case one without a port.
    QTest::newRow("live with its port, no key") << QStringLiteral("https://API.openweathermap.org:443") << QString() << true;
    QTest::newRow("live with a key") << Live << Key << false;
    QTest::newRow("the sample service, no key") << QStringLiteral("http://127.0.0.1:8080") << QString() << false;
    QTest::newRow("plain http to the live host, no key") << QStringLiteral("http://api.openweathermap.org") << QString() << false;
}

void TestServiceKeyPrompt::asksOnlyBeforeARequestToTheLiveService()
{
    QFETCH(QString, base);
    QFETCH(QString, key);
    QFETCH(bool, asks);
    FSettings.serviceBaseAddress = base;
    FSettings.serviceKey = key;
    TServiceKeyPrompt prompt(FDialogs, FConfigFile);
    FDialogs.keyAnswers = {GivenKey};

    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), asks);
    // In the rows that don't ask, the scripted answer stays unused and the key must come through
    // unchanged.
    QCOMPARE(FSettings.serviceKey, asks ? GivenKey : key);
    // Once given, the key serves every later command.
    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), false);
}

void TestServiceKeyPrompt::refusalAsksInTheNextCommandOnly_data()
{
    QTest::addColumn<TRequestAddress>("request"); // that was answered
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("keyFromEnvironment");
    QTest::addColumn<bool>("asksNext");
    QTest::newRow("401 to the key") << RequestWith(Live, QStringLiteral("Madrid"), Key) << 401 << false << true;
    QTest::newRow("401 to a key from the environment") << RequestWith(Live, QStringLiteral("Madrid"), Key) << 401 << true << true;
    // What follows a # in an address is a fragment and isn't sent, so the service never saw the
    // key and its 401 says nothing about it.
    QTest::newRow("401 to a query a # cut before the key")
        << RequestWith(Live, QStringLiteral("Madrid#"), Key) << 401 << false << false;
    // The test still holds Key in FSettings, so this row shows that the request's own address
    // decides, not the current settings.
    QTest::newRow("401 to a request built without a key")
        << RequestWith(Live, QStringLiteral("Madrid"), QString()) << 401 << false << false;
    QTest::newRow("404") << RequestWith(Live, QStringLiteral("Nada"), Key) << 404 << false << false;
    QTest::newRow("429, too many requests") << RequestWith(Live, QStringLiteral("Madrid"), Key) << 429 << false << false;
    QTest::newRow("no answer") << RequestWith(Live, QStringLiteral("Madrid"), Key) << 0 << false << false;
}

void TestServiceKeyPrompt::refusalAsksInTheNextCommandOnly()
{
    QFETCH(TRequestAddress, request);
    QFETCH(int, status);
    QFETCH(bool, keyFromEnvironment);
    QFETCH(bool, asksNext);
    // With a key present, the only reason left to ask is a refusal.
    FSettings.serviceKey = Key;
    FSettings.keyFromEnvironment = keyFromEnvironment;
    TServiceKeyPrompt prompt(FDialogs, FConfigFile);
    FDialogs.keyAnswers = {GivenKey};

    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), false);
    prompt.AfterRequest(request, status);
    // The rest of that command goes on with the key it has.
    QCOMPARE(Asked(prompt), false);
    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), asksNext);
    QCOMPARE(FDialogs.Shown(), asksNext ? QStringList{KeyDialogBox(TServiceKeyQuestion::TReason::KeyRefused, keyFromEnvironment)}
                                        : QStringList());
    prompt.CommandStarted();
    // One refusal leads to one question: after the new key is given, the following command is
    // quiet again.
    QCOMPARE(Asked(prompt), false);
}

void TestServiceKeyPrompt::givingUpEndsTheCommandAndTheAsking()
{
    TServiceKeyPrompt prompt(FDialogs, FConfigFile);
    prompt.CommandStarted();
    // No answer is scripted, so the dialog comes back without a key and the command ends with the
    // exception.
    QVERIFY_THROWS_EXCEPTION(ECommandGivenUp, (void)prompt.BeforeRequest(FSettings));
    // No more asking in this run: the requests go without a key, and their refusal asks nothing.
    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), false);
    prompt.AfterRequest(RequestWith(Live, QStringLiteral("Madrid"), QString()), 401);
    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), false);

    // Given up after a refusal, the dialog stays away as well.
    FSettings.serviceKey = Key;
    // Giving up is remembered by the prompt object, so a new one can ask again. FDialogs is not
    // cleared, which is why both boxes are expected at the end.
    TServiceKeyPrompt refused(FDialogs, FConfigFile);
    refused.CommandStarted();
    refused.AfterRequest(RequestWith(Live, QStringLiteral("Madrid"), Key), 401);
    refused.CommandStarted();
    QVERIFY_THROWS_EXCEPTION(ECommandGivenUp, (void)refused.BeforeRequest(FSettings));
    refused.AfterRequest(RequestWith(Live, QStringLiteral("Madrid"), Key), 401);
    refused.CommandStarted();
    QCOMPARE(Asked(refused), false);
    QCOMPARE(FDialogs.Shown(), (QStringList{KeyDialogBox(TServiceKeyQuestion::TReason::NoKey),
                                            KeyDialogBox(TServiceKeyQuestion::TReason::KeyRefused)}));
    QVERIFY(!QFile::exists(FConfigFile));
}

void TestServiceKeyPrompt::keyGivenIsKeptWhereItBelongs_data()
{
    QTest::addColumn<bool>("keyFromEnvironment");
    QTest::addColumn<bool>("withConfigFile"); // false: the user has no configuration folder
    QTest::newRow("key from the file") << false << true;
    QTest::newRow("key from the environment") << true << true;
    QTest::newRow("no configuration file: for this run only") << false << false;
}

void TestServiceKeyPrompt::keyGivenIsKeptWhereItBelongs()
{
    QFETCH(bool, keyFromEnvironment);
    QFETCH(bool, withConfigFile);
    FSettings.serviceKey = Key;
    FSettings.keyFromEnvironment = keyFromEnvironment;
    // Started from the test's folder, where a relative path would land.
    const QString startedFrom = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FFolder->path()));
    // The current folder belongs to the whole process. The guard puts it back even when a failed
    // check returns early, and before init removes the temporary folder.
    const auto back = qScopeGuard([&] { QDir::setCurrent(startedFrom); });
    TServiceKeyPrompt prompt(FDialogs, withConfigFile ? FConfigFile : QString());
    FDialogs.keyAnswers = {GivenKey};
    prompt.CommandStarted();
    prompt.AfterRequest(RequestWith(Live, QStringLiteral("Madrid"), Key), 401);
    prompt.CommandStarted();
    QVERIFY(Asked(prompt));

    QCOMPARE(FSettings.serviceKey, GivenKey);
    // Only the first row gives true. A key that replaces one from the environment is used for this
    // run but not written, even with a file path at hand.
    const bool written = !keyFromEnvironment && withConfigFile;
    QCOMPARE(QFile::exists(FConfigFile), written);
    // Without NoDotAndDotDot the list would hold "." and ".." and never be empty; Hidden makes a
    // stray dot file show up too.
    if (!withConfigFile) // nothing anywhere, the current folder included
        QCOMPARE(QDir(FFolder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    if (written) {
        QFile file(FConfigFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is opened without text mode, so the comparison is byte for byte: one line, no
        // section header, ended by a bare line feed.
        QCOMPARE(file.readAll(), "ServiceKey=" + GivenKey.toLatin1() + '\n');
    }
    // Not writing the key in the last two rows is no failure, so none may be reported.
    QCOMPARE(FDialogs.keepFailures, QStringList());
}

void TestServiceKeyPrompt::fileProblemIsToldBeforeTyping()
{
    // Makes a folder at the very path the file would have, so the key can't be written there.
    QVERIFY(QDir().mkpath(FConfigFile));
    // The question carries the file's problem; keeping the key then fails with the same words.
    struct TTelling final : IDialogs {
        QString problem, failure;
        void ShowError(const QString &) override {}
        void ShowWarning(const QString &) override {}
        void ShowStyleError(const QString &) override {}
        void ShowFailure(const QString &, const QString &) override {}
        void ShowApplicationError(const QString &) override {}
        std::optional<QString> AskServiceKey(const TServiceKeyQuestion &question) override
        {
            // The problem is read before keep is called, which shows it was known when the
            // question was put.
            problem = question.fileProblem;
            failure = question.keep(GivenKey);
            // Returning no key counts as giving up, hence the exception expected below.
            return std::nullopt;
        }
    } telling;
    TServiceKeyPrompt asking(telling, FConfigFile);
    asking.CommandStarted();
    QVERIFY_THROWS_EXCEPTION(ECommandGivenUp, (void)asking.BeforeRequest(FSettings));
    QCOMPARE(telling.problem, QStringLiteral("No se puede guardar la clave: %1 es una carpeta, no un archivo.")
                                  .arg(QDir::toNativeSeparators(FConfigFile)));
    QCOMPARE(telling.failure, telling.problem);
    // The failed attempt must leave the folder as it was, and the key passed to keep must not
    // reach the settings.
    QVERIFY(QFileInfo(FConfigFile).isDir());
    QCOMPARE(FSettings.serviceKey, QString());
}

// The dialogs are scripted, so the test runs without a window system.
QTEST_GUILESS_MAIN(TestServiceKeyPrompt)
#include "tst_servicekeyprompt.moc"
