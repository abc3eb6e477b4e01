#include "app/commands/CommandGivenUp.h"
#include "app/dialogs/ServiceKeyPrompt.h"
#include "service/Settings.h"
#include "tests/support/RecordingDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

const QString Key = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString GivenKey = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString Live = QString::fromLatin1(TServiceSettings::DefaultServiceBaseAddress);

QString AddressWith(const QString &base, const QString &typed, const QString &key)
{
    return base + QStringLiteral("/data/2.5/weather?q=") + typed + QStringLiteral("&units=metric&lang=es&APPID=") + key;
}

} // namespace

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
    // True when the request asked for the key; false when it went on without asking.
    bool Asked(TServiceKeyPrompt &prompt);

    // A fresh one for each test: a test may leave a folder where the file would go.
    std::optional<QTemporaryDir> FFolder;
    TServiceSettings FSettings;
    TRecordingDialogs FDialogs;
    QString FConfigFile;
};

void TestServiceKeyPrompt::init()
{
    FFolder.emplace();
    QVERIFY(FFolder->isValid());
    FSettings = TServiceSettings();
    FSettings.serviceBaseAddress = Live;
    FDialogs.boxes.clear();
    FDialogs.keyAnswers.clear();
    FDialogs.keepFailures.clear();
    FConfigFile = FFolder->filePath(QStringLiteral("Brisora/brisora.ini"));
}

bool TestServiceKeyPrompt::Asked(TServiceKeyPrompt &prompt)
{
    const qsizetype before = FDialogs.boxes.size();
    prompt.BeforeRequest();
    return FDialogs.boxes.size() > before;
}

void TestServiceKeyPrompt::asksOnlyBeforeARequestToTheLiveService_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("asks");
    QTest::newRow("live, no key") << Live << QString() << true;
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
    TServiceKeyPrompt prompt(FSettings, FDialogs, FConfigFile);
    FDialogs.keyAnswers = {GivenKey};

    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), asks);
    QCOMPARE(FSettings.serviceKey, asks ? GivenKey : key);
    // Once given, the key serves every later command.
    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), false);
}

void TestServiceKeyPrompt::refusalAsksInTheNextCommandOnly_data()
{
    QTest::addColumn<QString>("address"); // of the request that was answered
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("keyFromEnvironment");
    QTest::addColumn<bool>("asksNext");
    QTest::newRow("401 to the key") << AddressWith(Live, QStringLiteral("Madrid"), Key) << 401 << false << true;
    QTest::newRow("401 to a key from the environment") << AddressWith(Live, QStringLiteral("Madrid"), Key) << 401 << true << true;
    QTest::newRow("401 to a query a # cut before the key")
        << AddressWith(Live, QStringLiteral("Madrid#"), Key) << 401 << false << false;
    QTest::newRow("401 to another key than the one in use")
        << AddressWith(Live, QStringLiteral("Madrid"), GivenKey) << 401 << false << false;
    QTest::newRow("404") << AddressWith(Live, QStringLiteral("Nada"), Key) << 404 << false << false;
    QTest::newRow("429, too many requests") << AddressWith(Live, QStringLiteral("Madrid"), Key) << 429 << false << false;
    QTest::newRow("no answer") << AddressWith(Live, QStringLiteral("Madrid"), Key) << 0 << false << false;
}

void TestServiceKeyPrompt::refusalAsksInTheNextCommandOnly()
{
    QFETCH(QString, address);
    QFETCH(int, status);
    QFETCH(bool, keyFromEnvironment);
    QFETCH(bool, asksNext);
    FSettings.serviceKey = Key;
    FSettings.keyFromEnvironment = keyFromEnvironment;
    TServiceKeyPrompt prompt(FSettings, FDialogs, FConfigFile);
    FDialogs.keyAnswers = {GivenKey};

    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), false);
    prompt.AfterRequest(address, status);
    // The rest of that command goes on with the key it has.
    QCOMPARE(Asked(prompt), false);
    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), asksNext);
    QCOMPARE(FDialogs.Shown(), asksNext ? QStringList{KeyDialogBox(TServiceKeyQuestion::TReason::KeyRefused, keyFromEnvironment)}
                                        : QStringList());
    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), false);
}

void TestServiceKeyPrompt::givingUpEndsTheCommandAndTheAsking()
{
    TServiceKeyPrompt prompt(FSettings, FDialogs, FConfigFile);
    prompt.CommandStarted();
    QVERIFY_THROWS_EXCEPTION(ECommandGivenUp, prompt.BeforeRequest());
    // No more asking in this run: the requests go without a key, and their refusal asks nothing.
    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), false);
    prompt.AfterRequest(AddressWith(Live, QStringLiteral("Madrid"), QString()), 401);
    prompt.CommandStarted();
    QCOMPARE(Asked(prompt), false);

    // Given up after a refusal, the dialog stays away as well.
    FSettings.serviceKey = Key;
    TServiceKeyPrompt refused(FSettings, FDialogs, FConfigFile);
    refused.CommandStarted();
    refused.AfterRequest(AddressWith(Live, QStringLiteral("Madrid"), Key), 401);
    refused.CommandStarted();
    QVERIFY_THROWS_EXCEPTION(ECommandGivenUp, refused.BeforeRequest());
    refused.AfterRequest(AddressWith(Live, QStringLiteral("Madrid"), Key), 401);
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
    const auto back = qScopeGuard([&] { QDir::setCurrent(startedFrom); });
    TServiceKeyPrompt prompt(FSettings, FDialogs, withConfigFile ? FConfigFile : QString());
    FDialogs.keyAnswers = {GivenKey};
    prompt.CommandStarted();
    prompt.AfterRequest(AddressWith(Live, QStringLiteral("Madrid"), Key), 401);
    prompt.CommandStarted();
    QVERIFY(Asked(prompt));

    QCOMPARE(FSettings.serviceKey, GivenKey);
    const bool written = !keyFromEnvironment && withConfigFile;
    QCOMPARE(QFile::exists(FConfigFile), written);
    if (!withConfigFile) // nothing anywhere, the current folder included
        QCOMPARE(QDir(FFolder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    if (written) {
        QFile file(FConfigFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "ServiceKey=" + GivenKey.toLatin1() + '\n');
    }
    QCOMPARE(FDialogs.keepFailures, QStringList());
}

void TestServiceKeyPrompt::fileProblemIsToldBeforeTyping()
{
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
            problem = question.fileProblem;
            failure = question.keep(GivenKey);
            return std::nullopt;
        }
    } telling;
    TServiceKeyPrompt asking(FSettings, telling, FConfigFile);
    asking.CommandStarted();
    QVERIFY_THROWS_EXCEPTION(ECommandGivenUp, asking.BeforeRequest());
    QCOMPARE(telling.problem, QStringLiteral("No se puede guardar la clave: %1 es una carpeta, no un archivo.")
                                  .arg(QDir::toNativeSeparators(FConfigFile)));
    QCOMPARE(telling.failure, telling.problem);
    QVERIFY(QFileInfo(FConfigFile).isDir());
    QCOMPARE(FSettings.serviceKey, QString());
}

QTEST_GUILESS_MAIN(TestServiceKeyPrompt)
#include "tst_servicekeyprompt.moc"
