#include "service/ServiceKeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Key = QStringLiteral("0123456789abcdef0123456789abcdef");
const QByteArray Entry = "ServiceKey=" + Key.toLatin1();

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct stat StatOf(const QString &path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Every name under `folder` with its kind and bytes: what a failed write must leave as it was.
QStringList Listing(const QString &folder)
{
    QStringList entries;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                             QDir::Name)) {
        const struct stat info = StatOf(entry.filePath());
        if (S_ISDIR(info.st_mode))
            entries << entry.fileName() + QStringLiteral("/{") + Listing(entry.filePath()).join(u',') + u'}';
        else if (S_ISREG(info.st_mode))
            entries << entry.fileName() + u'=' + QString::fromLatin1(ReadBytes(entry.filePath()).toHex());
        else // a pipe or a link: its kind, never opened
            entries << entry.fileName() + QStringLiteral(" mode %1").arg(info.st_mode, 0, 8);
    }
    return entries;
}

} // namespace

class TestServiceKeyFile : public QObject {
    Q_OBJECT

private slots:
    void keyFromText_data();
    void keyFromText();
    void edit_data();
    void edit();
    void textNotUnderstood_data();
    void textNotUnderstood();

    void newFileInNewFolders();
    void existingFileIsReplacedWhole();
    void linkKeepsLeadingToTheFileWritten();
    void nothingIsWrittenWhenTheFileCannotTakeTheKey_data();
    void nothingIsWrittenWhenTheFileCannotTakeTheKey();

private:
    QTemporaryDir FFolder;
};

void TestServiceKeyFile::keyFromText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key"); // empty: no key
    QTest::newRow("as issued") << Key << Key;
    QTest::newRow("blanks, a tab and a line break around it, as pasted") << " \t" + Key + "\n " << Key;
    QTest::newRow("capitals are the same key") << Key.toUpper() << Key;
    QTest::newRow("31 characters") << Key.left(31) << QString();
    QTest::newRow("33 characters") << Key + u'0' << QString();
    QTest::newRow("a letter beyond f") << QString(Key).replace(0, 1, u'g') << QString();
    QTest::newRow("a blank inside") << QString(Key).replace(16, 1, u' ') << QString();
    QTest::newRow("a full-width digit") << QString(Key).replace(0, 1, QChar(0xFF10)) << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestServiceKeyFile::keyFromText()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QCOMPARE(ServiceKeyFromText(typed).value_or(QString()), key);
}

void TestServiceKeyFile::edit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("edited");
    const QByteArray bom = "\xEF\xBB\xBF";

    QTest::newRow("empty file") << QByteArray() << Entry + '\n';
    QTest::newRow("comments only: the key first")
        << QByteArray("; ServiceUrl=https://api.openweathermap.org\n; IconUrl=https://openweathermap.org\n")
        << Entry + "\n; ServiceUrl=https://api.openweathermap.org\n; IconUrl=https://openweathermap.org\n";
    QTest::newRow("after the last entry before the first section")
        << QByteArray("; m\xC3\xADos\nIconUrl=https://openweathermap.org\n\n; la ventana\n[Ventana]\nSkin=Glow\n")
        << "; m\xC3\xADos\nIconUrl=https://openweathermap.org\n" + Entry + "\n\n; la ventana\n[Ventana]\nSkin=Glow\n";
    QTest::newRow("old key replaced, blanks and trailing comment with it")
        << QByteArray("  ServiceKey = fedcba9876543210fedcba9876543210 ; de 2023\nIconUrl=x\n") << Entry + "\nIconUrl=x\n";
    QTest::newRow("CR LF kept") << QByteArray("IconUrl=x\r\nServiceKey=viejo\r\n[A]\r\nb=1\r\n")
                                << "IconUrl=x\r\n" + Entry + "\r\n[A]\r\nb=1\r\n";
    QTest::newRow("CR LF for a line added") << QByteArray("IconUrl=x\r\n") << "IconUrl=x\r\n" + Entry + "\r\n";
    QTest::newRow("last line without a line break") << QByteArray("IconUrl=x") << "IconUrl=x\n" + Entry + '\n';
    QTest::newRow("in [General], the general part too")
        << QByteArray("[General]\nServiceKey=viejo\n[Otra]\nServiceKey=ajena\n")
        << "[General]\n" + Entry + "\n[Otra]\nServiceKey=ajena\n";
    QTest::newRow("twice in the general part: both") << QByteArray("ServiceKey=uno\n[general]\nServiceKey=dos\n")
                                                     << Entry + "\n[general]\n" + Entry + '\n';
    QTest::newRow("another section's ServiceKey is another setting")
        << QByteArray("[Otra]\nServiceKey=ajena\n") << Entry + "\n[Otra]\nServiceKey=ajena\n";
    QTest::newRow("a value carried on over a line break, replaced whole")
        << QByteArray("ServiceKey=abc\\\ndef\nIconUrl=x\n") << Entry + "\nIconUrl=x\n";
    QTest::newRow("a line carried on into one that looks like the key")
        << QByteArray("Nota=uno\\\nServiceKey=parte de la nota\n") << "Nota=uno\\\nServiceKey=parte de la nota\n" + Entry + '\n';
    QTest::newRow("the key's name escaped") << QByteArray("Service%4Bey=viejo\n") << Entry + '\n';
    QTest::newRow("a # comment") << QByteArray("# m\xC3\xADo\nIconUrl=x\n") << "# m\xC3\xADo\nIconUrl=x\n" + Entry + '\n';
    QTest::newRow("byte order mark kept in front") << bom + "; c\n"
                                                   << bom + Entry + "\n; c\n";
}

void TestServiceKeyFile::edit()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, edited);
    QString why;
    QCOMPARE(TextWithServiceKey(text, Key, &why).value_or("<not understood: " + why.toUtf8() + '>'), edited);

    // Read back as the program reads its settings: the key, and every other setting as before.
    const QString before = FFolder.filePath(QStringLiteral("antes-%1.ini").arg(QTest::currentDataTag()));
    const QString after = FFolder.filePath(QStringLiteral("despues-%1.ini").arg(QTest::currentDataTag()));
    QVERIFY(WriteBytes(before, text) && WriteBytes(after, edited));
    const QSettings old(before, QSettings::IniFormat), fresh(after, QSettings::IniFormat);
    QCOMPARE(fresh.value(QStringLiteral("ServiceKey")).toString(), Key);
    QStringList oldKeys = old.allKeys(), freshKeys = fresh.allKeys();
    oldKeys.removeAll(QStringLiteral("ServiceKey"));
    freshKeys.removeAll(QStringLiteral("ServiceKey"));
    QCOMPARE(freshKeys, oldKeys);
    for (const QString &name : std::as_const(oldKeys))
        QCOMPARE(fresh.value(name), old.value(name));
}

void TestServiceKeyFile::textNotUnderstood_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("why");
    QTest::newRow("NUL") << QByteArray("IconUrl=x\n\0\n", 12) << "tiene bytes que no son texto";
    QTest::newRow("a control character") << QByteArray("IconUrl=\x01x\n") << "tiene bytes que no son texto";
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("; configuraci\xF3n\nIconUrl=x\n") << "tiene bytes que no son texto UTF-8";
    QTest::newRow("a line of words")
        << QByteArray("IconUrl=x\nesto no es un ajuste\n")
        << QString::fromUtf8("la línea 2 no es un ajuste «nombre=valor», una sección ni un comentario");
    QTest::newRow("a comment before the equals sign")
        << QByteArray("a ; b=1\n") << QString::fromUtf8("la línea 1 no es un ajuste «nombre=valor», una sección ni un comentario");
    QTest::newRow("a section that is not closed, after a line carried on")
        << QByteArray("Nota=a\\\nb\n[Ventana\n") << QString::fromUtf8("la sección de la línea 3 no se cierra con «]»");
    QTest::newRow("larger than any configuration file")
        << QByteArray("; ") + QByteArray(1024 * 1024, 'x') + '\n'
        << "pasa de 1048576 bytes";
}

void TestServiceKeyFile::textNotUnderstood()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, why);
    QString reason;
    QCOMPARE(TextWithServiceKey(text, Key, &reason), std::nullopt);
    QCOMPARE(reason, why);
}

void TestServiceKeyFile::newFileInNewFolders()
{
    const QString folder = FFolder.filePath(QStringLiteral("nueva/config/Brisora"));
    const QString path = folder + QStringLiteral("/brisora.ini");
    QCOMPARE(ConfigFileProblem(path), QString());
    QCOMPARE(WriteServiceKey(path, Key), QString());

    QCOMPARE(ReadBytes(path), Entry + '\n');
    QCOMPARE(StatOf(path).st_mode & 07777, 0600u);
    for (const QString &made : {FFolder.filePath(QStringLiteral("nueva")), FFolder.filePath(QStringLiteral("nueva/config")), folder})
        QCOMPARE(StatOf(made).st_mode & 07777, 0700u);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"brisora.ini"});
}

void TestServiceKeyFile::existingFileIsReplacedWhole()
{
    const QString path = FFolder.filePath(QStringLiteral("existente.ini"));
    QVERIFY(WriteBytes(path, "IconUrl=x\nServiceKey=viejo\n"));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    const ino_t before = StatOf(path).st_ino;

    QCOMPARE(WriteServiceKey(path, Key), QString());
    QCOMPARE(ReadBytes(path), "IconUrl=x\n" + Entry + '\n');
    QCOMPARE(StatOf(path).st_mode & 07777, 0600u);
    // A new file took the old one's place: a reader sees the old text or the new, never half.
    QVERIFY(StatOf(path).st_ino != before);
    QCOMPARE(QDir(FFolder.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
}

void TestServiceKeyFile::linkKeepsLeadingToTheFileWritten()
{
    const QString target = FFolder.filePath(QStringLiteral("dotfiles/brisora.ini"));
    const QString link = FFolder.filePath(QStringLiteral("enlace.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    QVERIFY(WriteBytes(target, "; de mis dotfiles\n"));
    QVERIFY(QFile::link(target, link));

    QCOMPARE(WriteServiceKey(link, Key), QString());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadBytes(target), Entry + "\n; de mis dotfiles\n");
}

void TestServiceKeyFile::nothingIsWrittenWhenTheFileCannotTakeTheKey_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem"); // "%1": the file's path, "%2": the folder that failed
    QTest::newRow("a folder in its place") << "folder"
                                           << "No se puede guardar la clave: %1 es una carpeta, no un archivo.";
    QTest::newRow("a pipe in its place") << "pipe"
                                         << "No se puede guardar la clave: %1 no es un archivo corriente.";
    QTest::newRow("a link that leads nowhere")
        << "dangling"
        << "No se puede guardar la clave: %1 es un enlace que no lleva a ning\u00FAn archivo.";
    QTest::newRow("not text")
        << "binary"
        << "No se puede guardar la clave: %1 no es un archivo de ajustes que Brisora entienda (tiene bytes que "
           "no son texto); corr\u00EDjalo a mano o qu\u00EDtelo.";
    QTest::newRow("a file where its folder goes")
        << "file-for-folder"
        << "No se puede guardar la clave: no se puede crear la carpeta %2 (%3).";
    QTest::newRow("a file it may not read") << "unreadable"
                                            << "No se puede guardar la clave: no se puede leer %1 (%3).";
}

// The file, or its folder, cannot take the key: a sentence says why, and nothing changes.
void TestServiceKeyFile::nothingIsWrittenWhenTheFileCannotTakeTheKey()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QString path = root.filePath(QStringLiteral("brisora.ini"));
    QString folder, reason;
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(WriteBytes(path + QStringLiteral("/dentro.txt"), "algo"));
    } else if (kind == u"pipe") {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(root.filePath(QStringLiteral("no-existe.ini")), path));
    } else if (kind == u"binary") {
        QVERIFY(WriteBytes(path, QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)));
    } else if (kind == u"file-for-folder") {
        folder = root.filePath(QStringLiteral("Brisora"));
        QVERIFY(WriteBytes(folder, "soy un archivo"));
        path = folder + QStringLiteral("/brisora.ini");
        reason = qt_error_string(ENOTDIR);
    } else if (kind == u"unreadable") {
        if (::geteuid() == 0) {
            // Root reads every file: the case runs again as an unprivileged user.
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("running as root, for whom no file is unreadable, and setpriv (util-linux) is missing");
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                                  QCoreApplication::applicationFilePath(),
                                  QStringLiteral("nothingIsWrittenWhenTheFileCannotTakeTheKey:a file it may not read")});
            QVERIFY(child.waitForFinished(60000));
            const QString output = QString::fromLocal8Bit(child.readAll());
            if (!output.contains(QStringLiteral("Start testing")))
                QSKIP(qPrintable(QStringLiteral("running as root, and this test cannot run as user 65534: ") + output));
            QVERIFY2(child.exitCode() == 0 && output.contains(QStringLiteral("PASS   : TestServiceKeyFile::nothingIsWritten")),
                     qPrintable(output));
            return;
        }
        QVERIFY(WriteBytes(path, "IconUrl=x\n"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        reason = qt_error_string(EACCES);
    }
    const QStringList before = Listing(root.path());
    const QString expected = QString(problem)
                                 .replace(QStringLiteral("%1"), QDir::toNativeSeparators(path))
                                 .replace(QStringLiteral("%2"), QDir::toNativeSeparators(folder))
                                 .replace(QStringLiteral("%3"), reason);

    if (kind != u"file-for-folder") // a folder still to be made is no problem of the file's
        QCOMPARE(ConfigFileProblem(path), expected);
    const QString written = WriteServiceKey(path, Key);
    QCOMPARE(written, expected);
    QCOMPARE(Listing(root.path()), before);
}

QTEST_GUILESS_MAIN(TestServiceKeyFile)
#include "tst_servicekeyfile.moc"
