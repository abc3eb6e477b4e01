/*
 * Tests how a service key is recognised in typed text, put into the text of an INI file and saved
 * to disk, from single calls up to a hundred processes writing at once. The executable plays two
 * parts: main runs the Qt tests, unless the environment names a file for a child save, in which
 * case it makes that one save, prints its result and ends. SaveInChild starts this second part
 * with a preloaded fsync hook, which kills the save or runs a shell command while it is under way.
 * The process tests and the refusal test build a temporary folder of their own, because they
 * compare its whole contents, while the simpler file tests share one folder and keep apart by file
 * name.
 */
#include "service/ServiceKeyFile.h"
#include "tests/support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The 32 hexadecimal digits are in lower case, the form ServiceKeyFromText gives back. The 31 and
// 33 character rows are cut from it or added to it.
const QString Key = QStringLiteral("0123456789abcdef0123456789abcdef");
// Holds no line break, so each expected text adds its own, LF or CR LF. It is built from Key and
// must stay below it: objects in one source file are initialised in the order they are defined.
const QByteArray Entry = "ServiceKey=" + Key.toLatin1();
// The key of a save that another process makes.
const QString OtherKey = QStringLiteral("fedcba9876543210fedcba9876543210");

// Set for a child process that saves OtherKey into the file it names, and prints what came of it.
const char *const ChildSaveVariable = "KEYFILE_TEST_SAVE";

// Returns 0 even when the save is refused, because the parent judges by the printed line:
// "result=" alone means saved, and any text after it is the refusal. A save killed halfway never
// reaches the printf, so no such line appears.
int SaveAsChild()
{
    const QString result = WriteServiceKey(qEnvironmentVariable(ChildSaveVariable), OtherKey);
    std::printf("result=%s\n", result.toUtf8().constData());
    return 0;
}

// An empty result stands both for a save that went well and for one that never reported, so it has
// to be read together with status. Status starts as CrashExit, which keeps a child that timed out
// from passing for one that ended normally.
struct TChildSave {
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString result; // what the save said, when it ended
    QString output; // all it printed, for a failure message
};

// A save of OtherKey into `path` by another process, with the fsync hook preloaded and set by
// `hook` (its variables without the "FSYNC_HOOK" in front: "" for the mode).
TChildSave SaveInChild(const QString &path, const QMap<QString, QString> &hook)
{
    // Starts from this process's environment, so that the child and the shell commands run by the
    // hook keep PATH and the rest.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildSaveVariable), path);
    // FSYNC_HOOK_LIBRARY has to be a string literal defined by the build. The value replaces any
    // LD_PRELOAD inherited from the caller.
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FSYNC_HOOK_LIBRARY));
    // A sanitizer's runtime would refuse to come second.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    // An empty name sets FSYNC_HOOK itself, and "_TIMES" sets FSYNC_HOOK_TIMES.
    for (auto it = hook.begin(); it != hook.end(); ++it)
        environment.insert(QStringLiteral("FSYNC_HOOK") + it.key(), it.value());
    QProcess child;
    child.setProcessEnvironment(environment);
    // Error output joins the standard output, so a failure message shows what a sanitizer or the
    // hook's command printed. For that reason the result is searched for by its prefix instead of
    // being taken as the whole output.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    TChildSave save;
    if (!child.waitForFinished(60000)) {
        // The second wait collects the killed process before the QProcess object is destroyed.
        child.kill();
        child.waitForFinished();
        save.output = QStringLiteral("the save did not end");
        return save;
    }
    save.status = child.exitStatus();
    save.output = QString::fromUtf8(child.readAll());
    // "result=" is 7 characters long, so mid(7) leaves the refusal, or an empty string when the
    // save went well.
    for (const QString &line : save.output.split(u'\n'))
        if (line.startsWith(QStringLiteral("result=")))
            save.result = line.mid(7);
    return save;
}

// The hidden files beside the configuration file: the temporary ones.
QStringList HiddenFiles(const QString &folder)
{
    // QDir leaves out dot files unless Hidden is set, and "." and ".." would match the pattern too
    // without NoDotAndDotDot. System adds pipes and links that lead nowhere.
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Uses lstat, so a link is described itself and not the file it leads to.
struct stat StatOf(const QString &path)
{
    // Zeroed first, so that a path lstat cannot describe yields mode 0, which fails the
    // comparisons with 0600 and 0700.
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Every name under `folder` with its kind and bytes: what a failed write must leave as it was.
QStringList Listing(const QString &folder)
{
    // Goes down into folders by calling itself. A folder brisora.ini holding dentro.txt with
    // "algo" gives "brisora.ini/{dentro.txt=616c676f}", and a pipe of mode 0600 gives "brisora.ini
    // mode 10600", the octal st_mode with the file type in front. The mode of a regular file is
    // not part of its entry.
    QStringList entries;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                             QDir::Name)) {
        // The kind comes from lstat because QFileInfo would follow a link, and because opening a
        // pipe that has no writer would block the test.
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

// Qt Test runs the private slots in the order they are declared and calls a slot once for each row
// of the slot with the same name plus "_data". A new test therefore needs only a declaration here
// and, for rows, its _data partner.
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

    void saveKilledAtItsFsyncLeavesNothingForTheNext();
    void leftoversBesideTheFile_data();
    void leftoversBesideTheFile();
    void anotherProgramChangesTheFileMeanwhile_data();
    void anotherProgramChangesTheFileMeanwhile();
    void manySavesAtOnce();

private:
    // Shared by edit, newFileInNewFolders, existingFileIsReplacedWhole and
    // linkKeepsLeadingToTheFileWritten, so their file names must differ. None may leave a dot file
    // at its top level, since existingFileIsReplacedWhole expects to find none there. The folder
    // goes with the test object.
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
    // Replaces one character by another, here and in the next two rows, so the length stays 32 and
    // only the character itself can be the reason for refusal.
    QTest::newRow("a letter beyond f") << QString(Key).replace(0, 1, u'g') << QString();
    QTest::newRow("a blank inside") << QString(Key).replace(16, 1, u' ') << QString();
    // U+FF10 is a decimal digit to Unicode, so a check made with QChar::isDigit would let it
    // through; only ASCII digits count.
    QTest::newRow("a full-width digit") << QString(Key).replace(0, 1, QChar(0xFF10)) << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestServiceKeyFile::keyFromText()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    // No key comes back as nullopt, which value_or turns into the empty string the rows use for
    // it.
    QCOMPARE(ServiceKeyFromText(typed).value_or(QString()), key);
}

// The rows fix where the key goes. An entry already in the general part is replaced on its own
// line; otherwise the key follows the last entry before the first section, or comes first when
// there is no entry there. Every other byte stays, apart from a line break added to a last line
// that had none.
void TestServiceKeyFile::edit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("edited");
    const QByteArray bom = "\xEF\xBB\xBF";

    QTest::newRow("empty file") << QByteArray() << Entry + '\n';
    QTest::newRow("comments only: the key first")
        << QByteArray("; ServiceUrl=https://api.openweathermap.org\n; IconUrl=https://openweathermap.org\n")
        << Entry + "\n; ServiceUrl=https://api.openweathermap.org\n; IconUrl=https://openweathermap.org\n";
    // The key goes directly after IconUrl and not just before [Ventana], so the blank line and the
    // comment that introduce the section stay with it.
    QTest::newRow("after the last entry before the first section")
        << QByteArray("; m\xC3\xADos\nIconUrl=https://openweathermap.org\n\n; la ventana\n[Ventana]\nSkin=Glow\n")
        << "; m\xC3\xADos\nIconUrl=https://openweathermap.org\n" + Entry + "\n\n; la ventana\n[Ventana]\nSkin=Glow\n";
    QTest::newRow("old key replaced, blanks and trailing comment with it")
        << QByteArray("  ServiceKey = fedcba9876543210fedcba9876543210 ; de 2023\nIconUrl=x\n") << Entry + "\nIconUrl=x\n";
    // The replaced line must end as the others do; a bare LF would leave the file with mixed line
    // ends.
    QTest::newRow("CR LF kept") << QByteArray("IconUrl=x\r\nServiceKey=viejo\r\n[A]\r\nb=1\r\n")
                                << "IconUrl=x\r\n" + Entry + "\r\n[A]\r\nb=1\r\n";
    QTest::newRow("CR LF for a line added") << QByteArray("IconUrl=x\r\n") << "IconUrl=x\r\n" + Entry + "\r\n";
    QTest::newRow("last line without a line break") << QByteArray("IconUrl=x") << "IconUrl=x\n" + Entry + '\n';
    // QSettings reads [General] in an INI file as the part that has no section, so an entry there
    // is the setting itself, while the one under [Otra] is Otra/ServiceKey and keeps its value.
    QTest::newRow("in [General], the general part too")
        << QByteArray("[General]\nServiceKey=viejo\n[Otra]\nServiceKey=ajena\n")
        << "[General]\n" + Entry + "\n[Otra]\nServiceKey=ajena\n";
    // Were only one of the two replaced, the old key could still be the one that is read. The
    // lower-case [general] counts as the general part as well.
    QTest::newRow("twice in the general part: both") << QByteArray("ServiceKey=uno\n[general]\nServiceKey=dos\n")
                                                     << Entry + "\n[general]\n" + Entry + '\n';
    QTest::newRow("another section's ServiceKey is another setting")
        << QByteArray("[Otra]\nServiceKey=ajena\n") << Entry + "\n[Otra]\nServiceKey=ajena\n";
    // A backslash at the end of a line carries the value on. Replacing the first line alone would
    // leave "def" behind as a line that is no setting.
    QTest::newRow("a value carried on over a line break, replaced whole")
        << QByteArray("ServiceKey=abc\\\ndef\nIconUrl=x\n") << Entry + "\nIconUrl=x\n";
    // The second line belongs to Nota's value, so it is neither replaced nor split off, and the
    // new entry goes after it.
    QTest::newRow("a line carried on into one that looks like the key")
        << QByteArray("Nota=uno\\\nServiceKey=parte de la nota\n") << "Nota=uno\\\nServiceKey=parte de la nota\n" + Entry + '\n';
    // INI key names may hold %XX escapes: 4B is the code of "K", so this line already sets
    // ServiceKey and must not gain a second entry.
    QTest::newRow("the key's name escaped") << QByteArray("Service%4Bey=viejo\n") << Entry + '\n';
    QTest::newRow("a # comment") << QByteArray("# m\xC3\xADo\nIconUrl=x\n") << "# m\xC3\xADo\nIconUrl=x\n" + Entry + '\n';
    // The three bytes of the mark count as part of no line. A key put before them would leave the
    // mark in the middle of the text.
    QTest::newRow("byte order mark kept in front") << bom + "; c\n"
                                                   << bom + Entry + "\n; c\n";
}

void TestServiceKeyFile::edit()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, edited);
    QString why;
    // The call fills why before value_or's argument is built, an order that C++17 guarantees, so a
    // refusal appears with its reason in the comparison's failure message.
    QCOMPARE(TextWithServiceKey(text, Key, &why).value_or("<not understood: " + why.toUtf8() + '>'), edited);

    // Read back as the program reads its settings: the key, and every other setting as before.
    const QString before = FFolder.filePath(QStringLiteral("antes-%1.ini").arg(QTest::currentDataTag()));
    // The row's name becomes part of the file name, which keeps the rows apart in the shared
    // folder; a row name must therefore hold no slash.
    const QString after = FFolder.filePath(QStringLiteral("despues-%1.ini").arg(QTest::currentDataTag()));
    QVERIFY(WriteBytes(before, text) && WriteBytes(after, edited));
    const QSettings old(before, QSettings::IniFormat), fresh(after, QSettings::IniFormat);
    QCOMPARE(fresh.value(QStringLiteral("ServiceKey")).toString(), Key);
    QStringList oldKeys = old.allKeys(), freshKeys = fresh.allKeys();
    // The key is taken out of both lists because a row may start without it. Only the exact name
    // goes: Otra/ServiceKey stays in and is compared like other settings.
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
    // The length is given because a constructor that reads up to the NUL would keep only the first
    // 10 of these 12 bytes, which are a valid text.
    QTest::newRow("NUL") << QByteArray("IconUrl=x\n\0\n", 12) << "tiene bytes que no son texto";
    QTest::newRow("a control character") << QByteArray("IconUrl=\x01x\n") << "tiene bytes que no son texto";
    // Byte F3 is "ó" in Latin-1, but in UTF-8 it opens a sequence of four bytes, which the "n"
    // after it does not continue.
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("; configuraci\xF3n\nIconUrl=x\n") << "tiene bytes que no son texto UTF-8";
    QTest::newRow("a line of words")
        << QByteArray("IconUrl=x\nesto no es un ajuste\n")
        << QString::fromUtf8("la línea 2 no es un ajuste «nombre=valor», una sección ni un comentario");
    // The semicolon begins a comment, so the equals sign belongs to that comment and "a" is left
    // without a value.
    QTest::newRow("a comment before the equals sign")
        << QByteArray("a ; b=1\n") << QString::fromUtf8("la línea 1 no es un ajuste «nombre=valor», una sección ni un comentario");
    QTest::newRow("a section that is not closed, after a line carried on")
        << QByteArray("Nota=a\\\nb\n[Ventana\n") << QString::fromUtf8("la sección de la línea 3 no se cierra con «]»");
    // The text is 2 + 1048576 + 1 = 1048579 bytes, three over the limit. It is one well-formed
    // comment, so nothing but its size can cause the refusal.
    QTest::newRow("larger than any configuration file")
        << QByteArray("; ") + QByteArray(1024 * 1024, 'x') + '\n'
        << "pasa de 1048576 bytes";
}

void TestServiceKeyFile::textNotUnderstood()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, why);
    QString reason;
    // The reason is only a fragment without a full stop, since WriteServiceKey sets it in brackets
    // inside its own sentence, as the "not text" row of the refusal test shows.
    QCOMPARE(TextWithServiceKey(text, Key, &reason), std::nullopt);
    QCOMPARE(reason, why);
}

void TestServiceKeyFile::newFileInNewFolders()
{
    const QString folder = FFolder.filePath(QStringLiteral("nueva/config/Brisora"));
    const QString path = folder + QStringLiteral("/brisora.ini");
    // A file that does not exist yet, even one whose folders are missing, is no problem, because
    // the save makes them.
    QCOMPARE(ConfigFileProblem(path), QString());
    QCOMPARE(WriteServiceKey(path, Key), QString());

    QCOMPARE(ReadBytes(path), Entry + '\n');
    // The file holds a key, so only its owner may read it, and the folders made for it are closed
    // to others too.
    QCOMPARE(StatOf(path).st_mode & 07777, 0600u);
    for (const QString &made : {FFolder.filePath(QStringLiteral("nueva")), FFolder.filePath(QStringLiteral("nueva/config")), folder})
        QCOMPARE(StatOf(made).st_mode & 07777, 0700u);
    // Hidden entries are listed as well, so a temporary or lock file left in the folder would fail
    // here.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"brisora.ini"});
}

void TestServiceKeyFile::existingFileIsReplacedWhole()
{
    const QString path = FFolder.filePath(QStringLiteral("existente.ini"));
    QVERIFY(WriteBytes(path, "IconUrl=x\nServiceKey=viejo\n"));
    // Starts from a wider mode than the one expected below, so that 0600 can only come from the
    // save and not from how the test made the file.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    // The new file is complete before the old one gives up its name, so both exist for a moment
    // and cannot share an inode number. An equal number afterwards would mean the file had been
    // written in place.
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
    // A rename onto the link's own path would put a regular file there and leave the target with
    // its old text. The save has to find the target first and replace that.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadBytes(target), Entry + "\n; de mis dotfiles\n");
}

// "%3" in a sentence stands for the system's own text for the error. The kind selects what the
// test sets up before it saves.
void TestServiceKeyFile::nothingIsWrittenWhenTheFileCannotTakeTheKey_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem"); // "%1": the file's path, "%2": the folder that failed
    QTest::newRow("a folder in its place") << "folder"
                                           << "No se puede guardar la clave: %1 es una carpeta, no un archivo.";
    QTest::newRow("a pipe in its place") << "pipe"
                                         << "No se puede guardar la clave: %1 no es un archivo corriente.";
    // Differs from a path where nothing exists, which a save simply creates: here it refuses, and
    // makes no file where the link points.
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
    QTest::newRow("a file its owner may not write (mode 0400)")
        << "owner-read-only"
        << "No se puede guardar la clave: %1 es de solo lectura (modo 0400), y Brisora no cambia un archivo que su "
           "due\u00F1o no puede escribir; para guardar la clave en \u00E9l, dele permiso de escritura (chmod u+w).";
    QTest::newRow("a link to a file of mode 0444")
        << "link-to-read-only"
        << "No se puede guardar la clave: %1 es de solo lectura (modo 0444), y Brisora no cambia un archivo que su "
           "due\u00F1o no puede escribir; para guardar la clave en \u00E9l, dele permiso de escritura (chmod u+w).";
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
        // A save that opened the pipe for reading would wait for a writer that never comes, so the
        // kind must be checked before the file is opened.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(root.filePath(QStringLiteral("no-existe.ini")), path));
    } else if (kind == u"owner-read-only") {
        // Root may write it all the same: the mode is what the user chose.
        QVERIFY(WriteBytes(path, "IconUrl=x\n"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0400) == 0);
    } else if (kind == u"link-to-read-only") {
        const QString target = root.filePath(QStringLiteral("compartido.ini"));
        QVERIFY(WriteBytes(target, "IconUrl=x\n"));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0444) == 0);
        // The mode in the message is the target's, yet the path it names is the link's, the one
        // the caller gave.
        QVERIFY(QFile::link(target, path));
    } else if (kind == u"binary") {
        // The explicit length of 10 keeps the two NUL bytes at the end, where a plain literal
        // would stop at the first.
        QVERIFY(WriteBytes(path, QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)));
    } else if (kind == u"file-for-folder") {
        folder = root.filePath(QStringLiteral("Brisora"));
        QVERIFY(WriteBytes(folder, "soy un archivo"));
        path = folder + QStringLiteral("/brisora.ini");
        // The system reports ENOTDIR when a part of a path that should be a folder is a file.
        // Taking the text from qt_error_string keeps the comparison independent of the system's
        // language.
        reason = qt_error_string(ENOTDIR);
    } else if (kind == u"unreadable") {
        if (::geteuid() == 0) {
            // Root reads every file: the case runs again as an unprivileged user.
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("running as root, for whom no file is unreadable, and setpriv (util-linux) is missing");
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            // Only this one row is run, as user and group 65534 without extra groups. There
            // geteuid is no longer 0, so the child goes past this branch to the real check and
            // starts no further process.
            child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                                  QCoreApplication::applicationFilePath(),
                                  QStringLiteral("nothingIsWrittenWhenTheFileCannotTakeTheKey:a file it may not read")});
            QVERIFY(child.waitForFinished(60000));
            const QString output = QString::fromLocal8Bit(child.readAll());
            // Without this heading the test program never got going under that user, for instance
            // because its folder is closed to others. That says nothing about the save, so the row
            // is skipped instead of failed.
            if (!output.contains(QStringLiteral("Start testing")))
                QSKIP(qPrintable(QStringLiteral("running as root, and this test cannot run as user 65534: ") + output));
            // An exit code of 0 is not enough, since a skipped test ends with 0 as well; the PASS
            // line shows that the row really ran.
            QVERIFY2(child.exitCode() == 0 && output.contains(QStringLiteral("PASS   : TestServiceKeyFile::nothingIsWritten")),
                     qPrintable(output));
            return;
        }
        QVERIFY(WriteBytes(path, "IconUrl=x\n"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        reason = qt_error_string(EACCES);
    }
    const QStringList before = Listing(root.path());
    // Replaces each marker by its name because QString::arg fills the lowest number left. In the
    // unreadable row, which has %1 and %3 but no %2, a chain of arg calls would put the folder
    // where the reason belongs.
    const QString expected = QString(problem)
                                 .replace(QStringLiteral("%1"), QDir::toNativeSeparators(path))
                                 .replace(QStringLiteral("%2"), QDir::toNativeSeparators(folder))
                                 .replace(QStringLiteral("%3"), reason);

    if (kind != u"file-for-folder") // a folder still to be made is no problem of the file's
        QCOMPARE(ConfigFileProblem(path), expected);
    const QString written = WriteServiceKey(path, Key);
    QCOMPARE(written, expected);
    // The listing covers the whole root, so a changed link target, a folder made on the way or a
    // forgotten temporary file fails here too.
    QCOMPARE(Listing(root.path()), before);
}

// A save killed while its new text goes to the disk leaves its temporary file, key and all; the
// next save removes it, and only the file itself holds a key afterwards.
void TestServiceKeyFile::saveKilledAtItsFsyncLeavesNothingForTheNext()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(QStringLiteral("brisora.ini"));
    QVERIFY(WriteBytes(path, "IconUrl=x\n"));

    // The empty name sets FSYNC_HOOK, the hook's mode, to "kill".
    const TChildSave killed = SaveInChild(path, {{QString(), QStringLiteral("kill")}});
    // A crash without a result line shows that the child died inside the save and not after it.
    QVERIFY2(killed.status == QProcess::CrashExit && killed.result.isEmpty(), qPrintable(killed.output));
    const QStringList left = HiddenFiles(root.path());
    QCOMPARE(left.size(), 1);
    QVERIFY(left.first().startsWith(QStringLiteral(".brisora.ini.")));
    // The new key is already in the temporary file while the configuration file still has its old
    // text. This fixes the order: write, fsync, and only then rename.
    QVERIFY(ReadBytes(root.filePath(left.first())).contains(OtherKey.toLatin1()));
    QCOMPARE(ReadBytes(path), QByteArray("IconUrl=x\n"));

    // Runs in this process, without the hook. The lock a killed process held is released by the
    // kernel, so its leftover counts as abandoned.
    QCOMPARE(WriteServiceKey(path, Key), QString());
    QCOMPARE(HiddenFiles(root.path()), QStringList());
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"brisora.ini"});
    QCOMPARE(ReadBytes(path), "IconUrl=x\n" + Entry + '\n');
}

// The name a save gives its temporary file is a dot, the file's name, another dot and six letters
// or digits. The rows each break one part of that, or keep the name and change what stands under
// it.
void TestServiceKeyFile::leftoversBesideTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    QTest::newRow("one of its own, left by a killed save") << ".brisora.ini.a1B2c3"
                                                           << "file" << true;
    QTest::newRow("one a save in progress holds") << ".brisora.ini.Held01"
                                                  << "held" << false;
    QTest::newRow("five characters after the name") << ".brisora.ini.abcde"
                                                    << "file" << false;
    QTest::newRow("seven characters after the name") << ".brisora.ini.abcdefg"
                                                     << "file" << false;
    QTest::newRow("a sign among the six") << ".brisora.ini.a1-2c3"
                                          << "file" << false;
    QTest::newRow("without the leading dot") << "brisora.ini.a1B2c3"
                                             << "file" << false;
    QTest::newRow("another file's") << ".otro.ini.a1B2c3"
                                    << "file" << false;
    QTest::newRow("a link of that name") << ".brisora.ini.Link01"
                                         << "link" << false;
    QTest::newRow("a folder of that name") << ".brisora.ini.Dir001"
                                           << "folder" << false;
    QTest::newRow("another user's") << ".brisora.ini.Other1"
                                    << "other user" << false;
}

// A save removes only what a save of its own left: the exact name it makes, a regular file of
// this user's, held by no process.
void TestServiceKeyFile::leftoversBesideTheFile()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(QStringLiteral("brisora.ini"));
    const QString leftover = root.filePath(name);
    // The link row's target, and in the other rows a bystander. It carries a key entry like a
    // leftover's, so a save that went by content or followed the link would damage it.
    const QString outside = root.filePath(QStringLiteral("fuera.txt"));
    QVERIFY(WriteBytes(path, "IconUrl=x\n"));
    QVERIFY(WriteBytes(outside, "ServiceKey=" + OtherKey.toLatin1() + '\n'));
    int held = -1;
    // Runs on every way out, including the early returns hidden in QCOMPARE and QSKIP. Being
    // declared after root, it closes the descriptor before the folder is removed.
    const auto release = qScopeGuard([&] {
        if (held >= 0)
            ::close(held);
    });
    if (kind == u"link") {
        QVERIFY(QFile::link(outside, leftover));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(leftover));
    } else {
        QVERIFY(WriteBytes(leftover, "ServiceKey=" + OtherKey.toLatin1() + '\n'));
    }
    if (kind == u"held") {
        // An flock lock belongs to the opened file and not to the process, so a save in this same
        // process that opens the leftover anew still meets it. An fcntl record lock would not
        // stand in the way of its own process.
        held = ::open(QFile::encodeName(leftover).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
    } else if (kind == u"other user") {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QVERIFY(::chown(QFile::encodeName(leftover).constData(), 65534, 65534) == 0);
    }

    QCOMPARE(WriteServiceKey(path, Key), QString());
    // QFileInfo::exists follows links, so isSymLink is asked as well: the link counts as present
    // even if its target were gone.
    QCOMPARE(QFileInfo::exists(leftover) || QFileInfo(leftover).isSymLink(), !removed);
    QCOMPARE(ReadBytes(path), "IconUrl=x\n" + Entry + '\n');
    QCOMPARE(ReadBytes(outside), "ServiceKey=" + OtherKey.toLatin1() + '\n');
    QStringList expected = {QStringLiteral("brisora.ini"), QStringLiteral("fuera.txt")};
    if (!removed)
        expected << name;
    // The leftover's name may sort first or in the middle: ".brisora.ini.Held01" comes before
    // "brisora.ini", "brisora.ini.a1B2c3" between the two others.
    expected.sort();
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name), expected);
}

void TestServiceKeyFile::anotherProgramChangesTheFileMeanwhile_data()
{
    QTest::addColumn<QString>("command"); // run at the save's fsync, in the file's folder
    QTest::addColumn<int>("times");       // at so many fsyncs, from the first
    QTest::addColumn<QByteArray>("text"); // the file afterwards
    QTest::addColumn<bool>("saved");

    const QByteArray otherKey = "ServiceKey=" + OtherKey.toLatin1() + '\n';
    // Each run writes "Vez=<n>", n counting the runs, and renames it into place.
    const QString anotherText = QStringLiteral("n=$(($(cat ../veces 2>/dev/null || echo 0) + 1)); echo $n > ../veces; "
                                               "printf 'Vez=%s\\n' $n > nuevo && mv nuevo brisora.ini");
    // The result holds the other program's text plus the key, placed after its last entry and
    // before its comment. IconUrl=x, which the save had read first, must not come back.
    QTest::newRow("a new file renamed into place")
        << "printf 'IconUrl=otro\\n; de otro programa\\n' > nuevo && mv nuevo brisora.ini" << 1
        << "IconUrl=otro\n" + otherKey + "; de otro programa\n"
        << true;
    // Appending keeps the same inode, so a save that compared only the file's identity would miss
    // this change and lose Nota.
    QTest::newRow("a line added in place") << "printf 'Nota=b\\n' >> brisora.ini" << 1 << "IconUrl=x\nNota=b\n" + otherKey
                                           << true;
    // The hook falls silent after three runs, so the fourth try finds the file as it read it and
    // is the last one allowed.
    QTest::newRow("a new file at three tries, the fourth goes through") << anotherText << 3 << "Vez=3\n" + otherKey << true;
    // The limit of 100 is never reached: the save gives up after four tries, and Vez=4 shows that
    // the command ran once in each of them.
    QTest::newRow("a new file at every try") << anotherText << 100 << QByteArray("Vez=4\n") << false;
    // The bytes never change here, so the changed time alone must count. Adding n gives every run
    // a different time; a fixed one would look unchanged from the second try on.
    QTest::newRow("only its time changed, at every try")
        << "n=$(($(cat ../veces 2>/dev/null || echo 0) + 1)); echo $n > ../veces; touch -d @$((1000000000 + n)) brisora.ini"
        << 100 << QByteArray("IconUrl=x\n") << false;
}

// Another program changes the file between the save's reading and its rename: the save is made
// again on what the other wrote, so that both changes stand; when the file keeps changing, the
// save writes nothing and says so.
void TestServiceKeyFile::anotherProgramChangesTheFileMeanwhile()
{
    QFETCH(QString, command);
    QFETCH(int, times);
    QFETCH(QByteArray, text);
    QFETCH(bool, saved);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("Brisora"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/brisora.ini");
    QVERIFY(WriteBytes(path, "IconUrl=x\n"));

    // The braces group the command, so nothing in it runs outside the test's folder if cd fails.
    // Folder and command go into one arg call, which does not search the inserted text for further
    // markers.
    const TChildSave save = SaveInChild(path, {{QString(), QStringLiteral("run")},
                                               {QStringLiteral("_COMMAND"), QStringLiteral("cd '%1' && { %2; }").arg(folder, command)},
                                               {QStringLiteral("_TIMES"), QString::number(times)}});
    QVERIFY2(save.status == QProcess::NormalExit, qPrintable(save.output));
    const QString refused = QStringLiteral("No se puede guardar la clave: otro programa ha cambiado %1 mientras se guardaba la "
                                           "clave, 4 veces seguidas; no se ha escrito nada. Vuelva a intentarlo cuando ese "
                                           "programa acabe.")
                                .arg(QDir::toNativeSeparators(path));
    // A refusal is a normal end with a sentence as its result, which is why the exit status is
    // checked apart from it.
    QCOMPARE(save.result, saved ? QString() : refused);
    QCOMPARE(ReadBytes(path), text);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList{"brisora.ini"});
}

// A hundred processes save at once: they take turns, none takes another's save for a change of
// another program's, and each ends with the file whole.
void TestServiceKeyFile::manySavesAtOnce()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(QStringLiteral("brisora.ini"));
    QVERIFY(WriteBytes(path, "IconUrl=x\n"));
    // Leaves the fsync hook out: here the savers disturb one another only by their own timing.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildSaveVariable), path);
    std::vector<std::unique_ptr<QProcess>> savers;
    // Starts the whole hundred before waiting for the first, since waiting inside this loop would
    // run them one after another. The pointers are needed because a QProcess can be neither copied
    // nor moved into a vector.
    for (int i = 0; i < 100; ++i) {
        savers.push_back(std::make_unique<QProcess>());
        savers.back()->setProcessEnvironment(environment);
        savers.back()->start(QCoreApplication::applicationFilePath(), {});
    }
    QStringList results;
    for (const std::unique_ptr<QProcess> &saver : savers) {
        QVERIFY(saver->waitForFinished(60000));
        results << QString::fromUtf8(saver->readAllStandardOutput()).trimmed();
    }
    // A hundred equal lines shrink to the single "result=". A refused saver would add its sentence
    // and a crashed one an empty string, so either makes the list longer.
    results.removeDuplicates();
    QCOMPARE(results, QStringList{QStringLiteral("result=")});
    // One key line remains: the first save adds it and the later ones replace it with the same
    // key.
    QCOMPARE(ReadBytes(path), "IconUrl=x\nServiceKey=" + OtherKey.toLatin1() + '\n');
    QCOMPARE(HiddenFiles(root.path()), QStringList());
}

int main(int argc, char *argv[])
{
    // Comes before anything of Qt Test, so a child makes its save without running tests and
    // starting children of its own. It ignores the command line.
    if (qEnvironmentVariableIsSet(ChildSaveVariable))
        return SaveAsChild();
    // Must exist before the tests run, because those that start this program again ask
    // QCoreApplication for its path.
    QCoreApplication application(argc, argv);
    TestServiceKeyFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_servicekeyfile.moc"
