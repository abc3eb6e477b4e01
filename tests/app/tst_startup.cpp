#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The real program on a real X server (xvfb-run), against the sample service: its window "Form1"
// appears at its designed size and closing it the way a window manager does ends the program.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowOpensAndClosingEndsTheProgram();

private:
    QProcess FService;
    QString FServiceUrl;
};

void TestStartup::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        QFAIL("xvfb-run is missing (Debian packages xvfb and xauth)");

    FService.setProgram(QStringLiteral(SAMPLE_SERVICE_EXE));
    FService.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FService.start();
    QVERIFY2(FService.waitForStarted(), qPrintable(FService.errorString()));
    const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    QByteArray output;
    while (!listening.match(QString::fromUtf8(output)).hasMatch()) {
        QVERIFY2(FService.waitForReadyRead(30000), "the sample service did not report its address");
        output += FService.readAllStandardOutput();
    }
    FServiceUrl = listening.match(QString::fromUtf8(output)).captured(1);
}

void TestStartup::cleanupTestCase()
{
    if (FService.state() != QProcess::NotRunning) {
        FService.terminate();
        if (!FService.waitForFinished(10000))
            FService.kill();
    }
}

void TestStartup::windowOpensAndClosingEndsTheProgram()
{
    QTemporaryDir configHome;
    QVERIFY(configHome.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
    environment.insert(QStringLiteral("BRISORA_SERVICE_URL"), FServiceUrl);
    environment.insert(QStringLiteral("BRISORA_ICON_URL"), FServiceUrl);
    environment.insert(QStringLiteral("BRISORA_SERVICE_KEY"), QStringLiteral("0123456789abcdef0123456789abcdef"));

    QProcess session;
    session.setProcessEnvironment(environment);
    session.setProcessChannelMode(QProcess::SeparateChannels);
    session.start(QStringLiteral("xvfb-run"),
                  {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                   QStringLiteral(CLOSE_WINDOW_EXE), QStringLiteral("Form1"), QStringLiteral(BRISORA_EXE)});
    QVERIFY2(session.waitForStarted(), qPrintable(session.errorString()));
    QVERIFY2(session.waitForFinished(240000), "the X session did not end");
    const QString output = QString::fromUtf8(session.readAllStandardOutput());
    const QString errors = QString::fromUtf8(session.readAllStandardError());

    QVERIFY2(output.contains(QStringLiteral("mapped 546x671")), qPrintable(output + errors));
    QCOMPARE(session.exitStatus(), QProcess::NormalExit);
    QVERIFY2(session.exitCode() == 0, qPrintable(QStringLiteral("exit code %1\n").arg(session.exitCode()) + errors));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
