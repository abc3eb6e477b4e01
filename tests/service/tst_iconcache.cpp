/*
 * Runs a Qt test class against an icon cache that reads PNG files from a folder and downloads the
 * missing ones over HTTP. Before a test row runs, init builds a scripted local server, a temporary
 * folder and a cache joined to both, and cleanup drops them again. The tests plant files, links or
 * server answers, call the cache or the download function, then judge by the pictures, the error
 * text, the number of requests and what is left on disk. Free helpers turn load errors into
 * comparable text, build PNG bytes, and ask for the folder choice from a child process when a
 * folder must refuse writes.
 */
#include "service/IconCache.h"
#include "tests/service/ServiceTestSupport.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// Lets a scripted response travel inside a QVariant, which QTest::addColumn and QFETCH need. It
// has to stand outside the namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(TScriptedResponse)

namespace {

QString MissingFileMessage(const QString &path)
{
    // The error number is given here instead of read from errno, so the text does not depend on
    // the last system call. Both parts go in with one arg call, so a "%2" inside the path is not
    // taken for a place to fill.
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, qt_error_string(ENOENT));
}

// Turns a failed load into text, so that one QCOMPARE checks both that it failed and why. The
// value for success is a visible word and not an empty text, which an error without a message
// could also give. Exceptions of other types pass through and fail the test.
QString LoadFailure(const TIconCache &cache, const QString &code)
{
    try {
        cache.Load(code);
    } catch (const EIconLoadError &error) {
        return error.Message();
    }
    return QStringLiteral("<loaded>");
}

// A PNG without compression: its length depends on the picture's size alone.
QByteArray StoredPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // The PNG writer turns quality into a compression level the other way round: 100 becomes level
    // 0, so the pixel data is stored and not packed.
    writer.setQuality(100);
    // A fixed format with alpha gives four bytes per pixel whatever the picture shows. With
    // another format the length could differ between two pictures of the same size.
    writer.write(image.convertToFormat(QImage::Format_ARGB32));
    return bytes;
}

// The picture a PNG file holds, as the cache gives it.
QImage Decoded(const QByteArray &png)
{
    // Bytes that are no PNG give a null picture, which has no alpha channel and is returned as it
    // is. The test of changed files uses that to know when a load must fail.
    QImage image = QImage::fromData(png, "png");
    // Qt also compares the pixel format when it compares two pictures, so without this step equal
    // pixels could still count as different.
    if (image.hasAlphaChannel())
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// False means that the mode was not changed, so callers can tell a folder that is really closed
// from one that only should be.
bool SetMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// What icon_folder_choice printed, or an empty text when it could not run or could not see the
// program folder.
QString ChoiceOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot start makes the wait fail at once, and one that hangs is given up
    // after 60 seconds. The exit code means something only after a normal exit, so the exit status
    // is asked first.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (!output.startsWith(QStringLiteral("visible: 1\nfolder: ")) || !output.endsWith(u'\n'))
        return {};
    // For the output "visible: 1\nfolder: /tmp/x\n" this gives "/tmp/x". Only the last line feed
    // is cut, so blanks at the end of a folder name stay.
    return output.mid(QStringLiteral("visible: 1\nfolder: ").size()).chopped(1);
}

// TIconCache::ChooseFolder asked with `locked` closed to writes for real. As root, permission bits
// stop nothing, so the choice is asked of an unprivileged user, or else under a read-only bind
// mount in a mount namespace of its own. `why` says what was missing when neither worked.
QString ChoiceWithLockedFolder(const QString &root, const QString &locked, const QString &programFolder,
                               const QString &fallbackBase, QString &why)
{
    const QString helper = QStringLiteral(ICON_FOLDER_CHOICE);
    const QStringList arguments{programFolder, fallbackBase};
    // An ordinary user is stopped by the mode alone, so the helper runs directly. An empty answer
    // on this way leaves `why` empty, which the caller takes as a failure and not as a reason to
    // skip.
    if (::geteuid() != 0) {
        if (!SetMode(locked, 0555))
            return {};
        QString choice = ChoiceOf(helper, arguments);
        // The folder is opened again before returning, because the temporary folder around it
        // could not be emptied while this one refuses writes.
        SetMode(locked, 0755);
        return choice;
    }
    QString choice;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    // QTemporaryDir makes its folder with mode 0700, so user 65534 could not even reach what lies
    // inside until root is opened for passing through.
    if (!setpriv.isEmpty() && SetMode(root, 0755) && SetMode(locked, 0555)) {
        // The groups are dropped along with the user, since a group kept from root could still
        // give rights. The helper and its arguments follow the options and become the command that
        // setpriv runs.
        choice = ChoiceOf(setpriv, QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                               QStringLiteral("--clear-groups"), helper}
                                       + arguments);
        SetMode(locked, 0755);
        SetMode(root, 0700);
    }
    // This try can come back empty although setpriv exists, for instance when user 65534 cannot
    // reach the helper. Only then is the mount tried.
    if (!choice.isEmpty())
        return choice;
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (!unshare.isEmpty()) {
        // The folder is bound onto itself to become a mount of its own, which can then be made
        // read-only without touching the file system around it. Private propagation keeps this out
        // of the other namespaces, and the mount ends with the process. After the script, "sh" is
        // $0 and `locked` is $1; shift drops $1, so exec runs the helper with its two arguments.
        // If a mount fails, the && chain ends with an error and the choice stays empty.
        choice = ChoiceOf(unshare, QStringList{QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                               QStringLiteral("sh"), QStringLiteral("-c"),
                                               QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" "
                                                              "&& shift && exec \"$@\""),
                                               QStringLiteral("sh"), locked, helper}
                                       + arguments);
    }
    if (choice.isEmpty())
        why = QStringLiteral("running as root, and neither setpriv (as user 65534, which must reach %1 and %2) "
                             "nor unshare -m with a read-only bind mount worked here")
                  .arg(helper, root);
    return choice;
}

} // namespace

// QTest finds the tests through the private slots, so a test declared elsewhere in the class would
// not run. A slot ending in _data fills the table for the slot of the same name without that
// ending, and init and cleanup run around each row of it.
class TestIconCache : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstDisplayDownloadsOnceThenOnlyTheFile();
    void iconKeepsItsTransparency();
    void existingFileThatIsNoPngFailsWithoutRequest_data();
    void existingFileThatIsNoPngFailsWithoutRequest();
    void fileChangedSinceItsDisplayIsReadAgain_data();
    void fileChangedSinceItsDisplayIsReadAgain();
    void picturesKeptBetweenViewsStayBounded();
    void decompressionBombFailsCleanly();
    void pictureLargerThanAnIconIsRefused_data();
    void pictureLargerThanAnIconIsRefused();
    void downloadKeepsOnlyAnIcon_data();
    void downloadKeepsOnlyAnIcon();
    void badIconCodeMakesNoRequestAndNoFile_data();
    void badIconCodeMakesNoRequestAndNoFile();
    void folderOfTheIconsNameIsNoFile();
    void pipeOfTheIconsNameIsReplacedWithoutWaiting();
    void missingParentFoldersAreCreated();
    void failedDownloadLeavesNoFileAndIsRetried_data();
    void failedDownloadLeavesNoFileAndIsRetried();
    void plantedLinkIsReplacedNotWrittenThrough_data();
    void plantedLinkIsReplacedNotWrittenThrough();
    void downloadFileWithEmptyAddressMakesNothing();
    void downloadFileTrimsTheAddress();
    void missingFileMessage();
    void folderBesideTheProgramOrInTheUsersCache_data();
    void folderBesideTheProgramOrInTheUsersCache();
    void systemFolderSendsIconsToTheUsersCache_data();
    void systemFolderSendsIconsToTheUsersCache();
    void installedProgramsFolderFollowsTheXdgRules_data();
    void installedProgramsFolderFollowsTheXdgRules();

private:
    // Only a path: init does not make this folder. Several tests rely on that, as they check that
    // it is still missing after a refused call.
    QString Folder() const { return FTemp->filePath(QStringLiteral("Temporal")); }
    std::unique_ptr<TScriptedHttpServer> FServer;
    std::unique_ptr<QTemporaryDir> FTemp;
    std::unique_ptr<TIconCache> FCache;
    // The body served for an icon by default. Tests compare it with the file on disk, so it must
    // be the same bytes as in the route.
    QByteArray FPng;
};

void TestIconCache::init()
{
    // The server comes first because the cache is built with its address.
    FServer = std::make_unique<TScriptedHttpServer>();
    FTemp = std::make_unique<QTemporaryDir>();
    QVERIFY(FTemp->isValid());
    // The first address leads to port 1, the second to the scripted server. Icon requests are
    // counted on that server, so an icon asked of the first address would show up as a missing
    // request.
    FCache = std::make_unique<TIconCache>(Folder(), SettingsFor(QStringLiteral("http://127.0.0.1:1"), FServer->BaseUrl()));
    FPng = PngBytes(SampleIcon());
    FServer->Route("/img/w/", PngResponse(FPng));
}

void TestIconCache::cleanup()
{
    // The reverse of the order in init: the cache goes while its folder and its server still
    // exist.
    FCache.reset();
    FTemp.reset();
    FServer.reset();
}

void TestIconCache::firstDisplayDownloadsOnceThenOnlyTheFile()
{
    QCOMPARE(FCache->Load(QStringLiteral("10d")).size(), QSize(50, 50));
    QCOMPARE(FServer->RequestLines(), QList<QByteArray>{"GET /img/w/10d.png HTTP/1.1"});
    // The whole request is compared byte for byte, so a header added, dropped, reordered or
    // respelled fails here.
    QCOMPARE(FServer->Requests().at(0),
             "GET /img/w/10d.png HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(FServer->Port())
                 + "\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                   "Accept-Encoding: identity\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n");
    QCOMPARE(ReadBytes(FCache->CachePath(QStringLiteral("10d"))), FPng);
    // Hidden and system entries are listed too, so a leftover partial file under a dotted name
    // would be seen.
    QCOMPARE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"10d.png"});

    FCache->Load(QStringLiteral("10d"));
    // A new cache object has decoded nothing yet, so this load has to come from the file. The
    // count of 1 at the end covers all three loads.
    const TIconCache afterRestart(Folder(), SettingsFor(QStringLiteral("http://127.0.0.1:1"), FServer->BaseUrl()));
    QCOMPARE(afterRestart.Load(QStringLiteral("10d")).size(), QSize(50, 50));
    QCOMPARE(FServer->RequestCount(), 1);
}

void TestIconCache::iconKeepsItsTransparency()
{
    const QImage drawn = SampleIcon().convertToFormat(QImage::Format_ARGB32);
    // The picture has clear, half-clear and solid pixels to keep.
    QSet<int> alphas;
    // Sorts the alpha values into three classes: 0 stays 0, 255 stays 255, and a value between
    // them such as 77 counts as 128. This checks the sample itself, as a fully solid icon would
    // let the test pass without proving anything.
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            alphas.insert(qAlpha(drawn.pixel(x, y)) == 0 ? 0 : qAlpha(drawn.pixel(x, y)) == 255 ? 255
                                                                                                : 128);
    QCOMPARE(alphas, (QSet<int>{0, 128, 255}));

    const QImage image = FCache->Load(QStringLiteral("01n"));
    QVERIFY(image.hasAlphaChannel());
    // Both sides are in ARGB32 because pictures of different formats do not compare as equal in
    // Qt.
    QCOMPARE(image.convertToFormat(QImage::Format_ARGB32), drawn);
}

void TestIconCache::existingFileThatIsNoPngFailsWithoutRequest_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("html error page") << QByteArray("<html>404</html>");
    // The first half still begins with a valid signature and header, so the failure comes only
    // while the pixels are read.
    QTest::newRow("png cut in half") << PngBytes(SampleIcon()).left(PngBytes(SampleIcon()).size() / 2);
}

void TestIconCache::existingFileThatIsNoPngFailsWithoutRequest()
{
    QFETCH(QByteArray, content);
    QVERIFY(QDir().mkpath(Folder()));
    const QString path = FCache->CachePath(QStringLiteral("04d"));
    QVERIFY(WriteBytes(path, content));

    // The expected text is asked of Qt's own decoder for the same file, so the test does not
    // depend on how a Qt version words it.
    QImageReader decoder(path, "png");
    QVERIFY(decoder.read().isNull());
    // The second round shows that a failed load is not remembered as a picture and does not lead
    // to a download.
    for (int display = 0; display < 2; ++display)
        QCOMPARE(LoadFailure(*FCache, QStringLiteral("04d")), decoder.errorString());
    QCOMPARE(FServer->RequestCount(), 0);
    // The unreadable file stays as it was: a failed load neither removes nor replaces it.
    QCOMPARE(ReadBytes(path), content);
}

void TestIconCache::fileChangedSinceItsDisplayIsReadAgain_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("sameLength"); // as long as the file it replaces
    QTest::addColumn<int>("requests");
    QTest::newRow("another picture written over it") << PngBytes(WeatherIcons::Square(QSize(64, 32))) << false << 0;
    // Same length, written at once: neither the size nor a coarse clock would tell the change.
    QTest::newRow("a picture of the same length written over it") << StoredPng(SampleIcon().mirrored(true, false))
                                                                  << true << 0;
    QTest::newRow("junk written over it") << QByteArray("<html>404</html>") << false << 0;
    // Empty bytes stand for removing the file here, not for writing an empty one.
    QTest::newRow("removed, so fetched again") << QByteArray() << false << 1;
}

void TestIconCache::fileChangedSinceItsDisplayIsReadAgain()
{
    QFETCH(QByteArray, written);
    QFETCH(bool, sameLength);
    QFETCH(int, requests);
    const QString code = QStringLiteral("03d");
    const QString path = FCache->CachePath(code);
    QVERIFY(QDir().mkpath(Folder()));
    const QByteArray before = StoredPng(SampleIcon());
    QVERIFY(WriteBytes(path, before));
    const QImage first = FCache->Load(code);
    QCOMPARE(first, Decoded(before));
    // An unchanged file gives the picture already decoded, not a new one.
    QCOMPARE(FCache->Load(code).constBits(), first.constBits());

    // Checks the row itself: if the two files stopped having the same length, that row would no
    // longer test a change that the size cannot show.
    QCOMPARE(written.size() == before.size(), sameLength);
    if (written.isEmpty())
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(WriteBytes(path, written));
    // After a removal the server's file is expected. It shows the same sample icon as before,
    // which is why only written pictures have to differ from `first`.
    const QImage expected = Decoded(written.isEmpty() ? FPng : written);
    if (expected.isNull()) {
        QImageReader decoder(path, "png");
        QVERIFY(decoder.read().isNull());
        QCOMPARE(LoadFailure(*FCache, code), decoder.errorString());
    } else {
        if (!written.isEmpty())
            QVERIFY(expected != first);
        QCOMPARE(FCache->Load(code), expected);
    }
    QCOMPARE(FServer->RequestCount(), requests);
}

// Pictures as large as an icon may be are not all kept: of eight of 512 x 512 (1 MiB each once
// decoded), the first is gone by the time the last has been shown, and is decoded anew.
void TestIconCache::picturesKeptBetweenViewsStayBounded()
{
    QVERIFY(QDir().mkpath(Folder()));
    const QByteArray large = PngBytes(WeatherIcons::Square(QSize(512, 512)));
    QStringList codes;
    for (int i = 0; i < 8; ++i) {
        // Two digits filled with zeros, so i from 0 to 7 gives "01d" to "08d".
        codes.append(QStringLiteral("%1d").arg(i + 1, 2, 10, QLatin1Char('0')));
        QVERIFY(WriteBytes(FCache->CachePath(codes.last()), large));
    }
    const QImage first = FCache->Load(codes.first());
    // Shows that a picture of this size is kept at all. Without it, the check at the end would
    // also pass with a cache that keeps nothing.
    QCOMPARE(FCache->Load(codes.first()).constBits(), first.constBits());
    for (const QString &code : codes)
        QCOMPARE(FCache->Load(code).size(), QSize(512, 512));
    // `first` still holds the old pixels, so a picture decoded anew must lie at another address.
    QVERIFY(FCache->Load(codes.first()).constBits() != first.constBits());
    QCOMPARE(FServer->RequestCount(), 0);
}

void TestIconCache::decompressionBombFailsCleanly()
{
    const QString path = FTemp->filePath(QStringLiteral("bomba.png"));
    QVERIFY(WriteBytes(path, DecompressionBombPng()));
    QImageReader probe(path, "png");
    // Asking for the size reads the header and no pixels. Decoded at four bytes per pixel, the
    // picture would take 60000 x 60000 x 4 = 14.4 billion bytes.
    QCOMPARE(probe.size(), QSize(60000, 60000)); // the file is a valid PNG header, not just junk
    // Passes only if this type is thrown: a load that returns, or a std::bad_alloc, fails the
    // test.
    QVERIFY_THROWS_EXCEPTION(EIconLoadError, LoadPngIntoBitmap(path));
}

void TestIconCache::pictureLargerThanAnIconIsRefused_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("refused");
    QTest::newRow("512 x 512") << QSize(512, 512) << false;
    // The limit holds for a side and not for the area: 513 x 1 has only 513 pixels and is refused,
    // while 512 x 512 has 262144 and passes.
    QTest::newRow("513 x 1") << QSize(513, 1) << true;
    QTest::newRow("1 x 513") << QSize(1, 513) << true;
}

void TestIconCache::pictureLargerThanAnIconIsRefused()
{
    QFETCH(QSize, size);
    QFETCH(bool, refused);
    const QString path = FTemp->filePath(QStringLiteral("grande.png"));
    // The pixels are never filled in, since only the size matters here.
    QVERIFY(WriteBytes(path, PngBytes(QImage(size, QImage::Format_RGB32))));
    QString failure;
    try {
        QCOMPARE(LoadPngIntoBitmap(path).size(), size);
    } catch (const EIconLoadError &error) {
        failure = error.Message();
    }
    // `failure` stays empty when the picture loads, so this one comparison covers the refused and
    // the accepted sizes.
    QCOMPARE(failure, refused ? QStringLiteral("La imagen mide %1 \u00D7 %2 p\u00EDxeles: un icono no pasa de 512 \u00D7 512.")
                                    .arg(size.width())
                                    .arg(size.height())
                              : QString());
}

void TestIconCache::downloadKeepsOnlyAnIcon_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notKept"); // "<decoder>": the decoder's message for the body
    QTest::newRow("an icon") << PngBytes(SampleIcon()) << QString();
    QTest::newRow("a page") << QByteArray("<html>Portal cautivo</html>") << QStringLiteral("<decoder>");
    QTest::newRow("a JSON answer") << QByteArray(R"({"cod":200})") << QStringLiteral("<decoder>");
    QTest::newRow("half an icon") << PngBytes(SampleIcon()).left(100) << QStringLiteral("<decoder>");
    QTest::newRow("a picture larger than an icon")
        << PngBytes(QImage(QSize(1000, 20), QImage::Format_RGB32))
        << QStringLiteral("La imagen mide 1000 \u00D7 20 p\u00EDxeles: un icono no pasa de 512 \u00D7 512.");
}

void TestIconCache::downloadKeepsOnlyAnIcon()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, notKept);
    // Replaces the marker with what Qt's decoder says about the same bytes. QImageReader opens the
    // buffer itself.
    if (notKept == QLatin1String("<decoder>")) {
        QBuffer buffer(&body);
        QImageReader decoder(&buffer, "png");
        QVERIFY(decoder.read().isNull());
        notKept = decoder.errorString();
    }
    // Takes the place of the route set by init, so both the direct download and the later Load get
    // this body.
    FServer->Route("/img/w/", PngResponse(body));
    const QString path = Folder() + QStringLiteral("/07d.png");
    // A mark that shows whether the download wrote a reason: it must still be there after a
    // success.
    QString why = QStringLiteral("<untouched>");
    DownloadFile(FCache->IconAddress(QStringLiteral("07d")), path,
                 THttpClientOptions::ForIconDownload(SettingsFor(FServer->BaseUrl())), &why);
    QCOMPARE(FServer->RequestCount(), 1);
    if (notKept.isEmpty()) {
        QCOMPARE(why, QStringLiteral("<untouched>"));
        QCOMPARE(ReadBytes(path), body);
    } else {
        QCOMPARE(why, notKept);
        QCOMPARE(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
        // Nothing was kept on disk, so Load asks the server again and fails with the same reason.
        // That makes the second request.
        QCOMPARE(LoadFailure(*FCache, QStringLiteral("07d")), notKept);
        QCOMPARE(FServer->RequestCount(), 2);
    }
}

void TestIconCache::badIconCodeMakesNoRequestAndNoFile_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("parent folder") << QStringLiteral("../x");
    QTest::newRow("separator") << QStringLiteral("a/b");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("dot") << QStringLiteral("01d.");
    QTest::newRow("empty") << QString();
    // In many pattern dialects "$" also matches before a last line feed, so a check ending in it
    // would accept this code.
    QTest::newRow("line feed at the end") << QStringLiteral("01d\n");
    QTest::newRow("blank") << QStringLiteral("01 d");
    // These count as digits in Unicode, so a check by character class, and not by ASCII range,
    // would let them through. The same goes for the letter in the next row.
    QTest::newRow("full-width digits") << QStringLiteral("\uff10\uff11d");
    QTest::newRow("letter outside ASCII") << QStringLiteral("\u00f1");
}

void TestIconCache::badIconCodeMakesNoRequestAndNoFile()
{
    QFETCH(QString, code);
    QVERIFY(!TIconCache::IsValidIconCode(code));
    // A refused code gives the same message as a missing file, with the path that CachePath makes
    // of it.
    QCOMPARE(LoadFailure(*FCache, code), MissingFileMessage(FCache->CachePath(code)));
    QCOMPARE(FServer->RequestCount(), 0);
    QVERIFY(!QFileInfo::exists(Folder()));
    // The parent is listed as well, because "../x" would leave its file beside the icon folder and
    // not in it.
    QCOMPARE(QDir(FTemp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

void TestIconCache::folderOfTheIconsNameIsNoFile()
{
    // A folder is not the icon, and no icon file can be made in its place: nothing is fetched.
    const QString path = FCache->CachePath(QStringLiteral("02d"));
    // Makes the parent folders and also a folder named 02d.png, where the icon file would be.
    QVERIFY(QDir().mkpath(path));
    const QString message = QStringLiteral("Cannot open file \"%1\". %2").arg(path, qt_error_string(EISDIR));
    QCOMPARE(LoadFailure(*FCache, QStringLiteral("02d")), message);
    QCOMPARE(LoadFailure(*FCache, QStringLiteral("02d")), message);
    // Called directly, the download also stops before any request, and it reports this without an
    // exception.
    DownloadFile(FCache->IconAddress(QStringLiteral("02d")), path,
                 THttpClientOptions::ForIconDownload(SettingsFor(FServer->BaseUrl())));
    QCOMPARE(FServer->RequestCount(), 0);
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"02d.png"});
}

// A pipe is no icon either, and nothing writes to it: the display does not wait for a writer,
// and the download takes the pipe's place.
void TestIconCache::pipeOfTheIconsNameIsReplacedWithoutWaiting()
{
    QVERIFY(QDir().mkpath(Folder()));
    const QString path = FCache->CachePath(QStringLiteral("09d"));
    // Opening a pipe for plain reading waits until someone opens it for writing. A mistake here
    // would therefore show as a test that hangs, not as a failed comparison.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QCOMPARE(FCache->Load(QStringLiteral("09d")), Decoded(FPng));
    QCOMPARE(FServer->RequestCount(), 1);
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(ReadBytes(path), FPng);
}

void TestIconCache::missingParentFoldersAreCreated()
{
    // None of these four folders exists yet, so the download has to make the whole chain.
    const QString deep = FTemp->filePath(QStringLiteral("a/b/c/Temporal"));
    const TIconCache cache(deep, SettingsFor(QStringLiteral("http://127.0.0.1:1"), FServer->BaseUrl()));
    QCOMPARE(cache.Load(QStringLiteral("13n")).size(), QSize(50, 50));
    QVERIFY(QFileInfo(deep + "/13n.png").isFile());
}

void TestIconCache::failedDownloadLeavesNoFileAndIsRetried_data()
{
    QTest::addColumn<TScriptedResponse>("failure");
    const QByteArray png = PngBytes(SampleIcon());
    TScriptedResponse broken = PngResponse(png);
    // The connection closes after half of the PNG, so the body received is shorter than the
    // picture.
    broken.closeAfterBodyBytes = png.size() / 2;
    TScriptedResponse silent;
    silent.closeAfter = true;

    QTest::newRow("404") << TScriptedResponse::Make(404, "Not Found", {}, "no existe");
    QTest::newRow("broken in the middle of the body") << broken;
    QTest::newRow("closed without answer") << silent;
    // The target lies under the path that init routes, so following the redirect would bring a
    // good icon and the expected failure would not come.
    QTest::newRow("redirect, not followed") << TScriptedResponse::Redirect(302, "/img/w/otra.png");
}

void TestIconCache::failedDownloadLeavesNoFileAndIsRetried()
{
    QFETCH(TScriptedResponse, failure);
    // The queued answer serves one request only. The next one falls back to the route from init,
    // which is what lets the retry succeed.
    FServer->Enqueue(failure);
    const QString path = FCache->CachePath(QStringLiteral("09d"));

    // The reason of the download does not reach the caller: the four kinds of failure all read as
    // a missing file.
    QCOMPARE(LoadFailure(*FCache, QStringLiteral("09d")), MissingFileMessage(path));
    QCOMPARE(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});

    // The failure is not remembered: the same cache object asks again, which makes two requests in
    // all.
    QCOMPARE(FCache->Load(QStringLiteral("09d")).size(), QSize(50, 50));
    QCOMPARE(FServer->RequestCount(), 2);
    QCOMPARE(ReadBytes(path), FPng);
}

void TestIconCache::plantedLinkIsReplacedNotWrittenThrough_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("dangling link: the icon is downloaded") << false;
    QTest::newRow("link to another file: DownloadFile replaces it") << true;
}

void TestIconCache::plantedLinkIsReplacedNotWrittenThrough()
{
    QFETCH(bool, targetExists);
    QVERIFY(QDir().mkpath(Folder()));
    const QString victim = FTemp->filePath(QStringLiteral("victima.txt"));
    if (targetExists)
        QVERIFY(WriteBytes(victim, "original"));
    const QString path = FCache->CachePath(QStringLiteral("50d"));
    // Makes a link at `path` that leads to `victim`. With a dangling link, a download written
    // through it would create the victim file.
    QVERIFY(QFile::link(victim, path));

    // Load fetches only what is missing, so with a link that leads to an existing file the
    // download is called directly.
    if (targetExists)
        DownloadFile(FCache->IconAddress(QStringLiteral("50d")), path,
                     THttpClientOptions::ForIconDownload(SettingsFor(FServer->BaseUrl())));
    else
        QCOMPARE(FCache->Load(QStringLiteral("50d")).size(), QSize(50, 50));

    QCOMPARE(FServer->RequestCount(), 1);
    // isSymLink looks at the entry itself and does not follow it, so this proves that a plain file
    // now stands there.
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(ReadBytes(path), FPng);
    if (targetExists)
        QCOMPARE(ReadBytes(victim), QByteArray("original"));
    else
        QVERIFY(!QFileInfo::exists(victim));
}

void TestIconCache::downloadFileWithEmptyAddressMakesNothing()
{
    DownloadFile(QString(), Folder() + "/nuevo/01d.png", THttpClientOptions::ForIconDownload(SettingsFor(FServer->BaseUrl())));
    // Neither the folder "nuevo" nor its parent was made, so the empty address is noticed before
    // any folder is created.
    QVERIFY(!QFileInfo::exists(Folder()));
    QCOMPARE(FServer->RequestCount(), 0);
}

void TestIconCache::downloadFileTrimsTheAddress()
{
    const QString path = Folder() + "/03n.png";
    DownloadFile(" \t" + FServer->BaseUrl() + "/img/w/03n.png \r\n", path,
                 THttpClientOptions::ForIconDownload(SettingsFor(FServer->BaseUrl())));
    // The request line shows that the blanks, the tab and the line end were cut off and not
    // encoded into the path.
    QCOMPARE(FServer->RequestLines(), QList<QByteArray>{"GET /img/w/03n.png HTTP/1.1"});
    QCOMPARE(ReadBytes(path), FPng);
}

void TestIconCache::missingFileMessage()
{
    const QString path = FTemp->filePath(QStringLiteral("no-existe.png"));
    try {
        LoadPngIntoBitmap(path);
        // Without this line a load that throws nothing would end the test as passed.
        QFAIL("a missing file loaded");
    } catch (const EIconLoadError &error) {
        QCOMPARE(error.Message(), MissingFileMessage(path));
    }
}

void TestIconCache::folderBesideTheProgramOrInTheUsersCache_data()
{
    QTest::addColumn<QString>("present"); // what stands at <program>/Temporal: "nothing", "folder", "file"
    QTest::addColumn<QString>("locked");  // closed to writes: "", "Temporal" or "program"
    QTest::addColumn<bool>("withFallback");
    QTest::addColumn<bool>("besideProgram");

    QTest::newRow("folder there, taking files") << "folder"
                                                << "" << true << true;
    QTest::newRow("no folder, program folder open") << "nothing"
                                                    << "" << true << true;
    QTest::newRow("plain file where the folder should be") << "file"
                                                           << "" << true << false;
    QTest::newRow("folder there, closed to the user") << "folder"
                                                      << "Temporal" << true << false;
    QTest::newRow("no folder, program folder closed to the user") << "nothing"
                                                                  << "program" << true << false;
    // With no second place to go, the folder beside the program is chosen even though a plain file
    // stands there.
    QTest::newRow("no cache folder known: beside the program anyway") << "file"
                                                                      << "" << false << true;
}

void TestIconCache::folderBesideTheProgramOrInTheUsersCache()
{
    QFETCH(QString, present);
    QFETCH(QString, locked);
    QFETCH(bool, withFallback);
    QFETCH(bool, besideProgram);

    const QString program = FTemp->filePath(QStringLiteral("programa"));
    const QString cache = withFallback ? FTemp->filePath(QStringLiteral("cache")) : QString();
    const QString icons = program + QStringLiteral("/Temporal");
    QVERIFY(QDir().mkpath(program));
    if (present == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(icons));
    else if (present == QLatin1String("file"))
        QVERIFY(WriteBytes(icons, "no soy una carpeta"));
    // Taken before the question, so that anything made in the program folder shows up as a
    // difference.
    const QStringList before = QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QString chosen;
    if (locked.isEmpty()) {
        chosen = TIconCache::ChooseFolder(program, cache);
    } else {
        QString why;
        // The folder to close is the one where the write would happen: the program folder when
        // Temporal has yet to be made, else Temporal itself.
        chosen = ChoiceWithLockedFolder(FTemp->path(), locked == QLatin1String("program") ? program : icons,
                                        program, cache, why);
        // Skips only when a reason is given, that is, when root found no way to close the folder.
        // An empty choice without a reason fails on the next check.
        if (chosen.isEmpty() && !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(!chosen.isEmpty());
    }

    QCOMPARE(chosen, besideProgram ? icons : cache + QStringLiteral("/Temporal"));
    // Asking leaves the program folder as it was: no probe file, no folder made ahead of need.
    QCOMPARE(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    if (present == QLatin1String("folder"))
        QCOMPARE(QDir(icons).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    // The cache folder is only named by the choice, not made.
    if (withFallback)
        QVERIFY(!QFileInfo::exists(cache));
}

void TestIconCache::systemFolderSendsIconsToTheUsersCache_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("system");
    QTest::newRow("/usr/bin") << "/usr/bin" << true;
    QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
    QTest::newRow("/usr itself") << "/usr" << true;
    QTest::newRow("/bin") << "/bin" << true;
    QTest::newRow("a folder in /opt") << "/opt/brisora/bin" << true;
    // The path comes down to /usr/bin once the dots are resolved, so comparing the raw text is not
    // enough.
    QTest::newRow("/usr/bin by a path with dots") << "/usr/share/../bin" << true;
    // A plain test for the beginning "/usr" would accept this one: the name has to end there or go
    // on with a separator.
    QTest::newRow("a name that only begins like /usr") << "/usrlocal/bin" << false;
    QTest::newRow("a build folder") << "/home/ana/brisora/build" << false;
}

// An installed program keeps its icons in the user's cache, also when it could write beside
// itself (root): nothing is made, not even a probe, in the system's folders.
void TestIconCache::systemFolderSendsIconsToTheUsersCache()
{
    QFETCH(QString, programFolder);
    QFETCH(bool, system);
    QCOMPARE(TIconCache::IsSystemFolder(programFolder), system);
    // The answer about the path is checked for all rows, also for folders that this machine lacks.
    // The choice is asked only where the system folder really exists.
    if (!system || !QFileInfo(programFolder).isDir())
        return;
    const QString cache = FTemp->filePath(QStringLiteral("cache"));
    // The machine may already have such an entry, so the test compares before and after and does
    // not demand that it be missing.
    const bool hadTemporal = QFileInfo::exists(programFolder + QStringLiteral("/Temporal"));

    QCOMPARE(TIconCache::ChooseFolder(programFolder, cache), cache + QStringLiteral("/Temporal"));
    QCOMPARE(QFileInfo::exists(programFolder + QStringLiteral("/Temporal")), hadTemporal);
}

void TestIconCache::installedProgramsFolderFollowsTheXdgRules_data()
{
    // A marker for removing the variable, which is not the same as setting it to an empty text.
    const QByteArray unset = TScopedEnvironment::Unset;
    QTest::addColumn<QByteArray>("cacheHome"); // "{t}": a temporary folder
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected"); // "{app}": the program's name; empty: a folder of the run's own

    QTest::newRow("absolute XDG_CACHE_HOME") << QByteArray("{t}/cache") << QByteArray("{t}/casa")
                                             << "{t}/cache/{app}/Temporal";
    // The XDG rules ignore a relative path here, so the result is the same as if the variable were
    // not set.
    QTest::newRow("relative XDG_CACHE_HOME: under HOME") << QByteArray("cache") << QByteArray("{t}/casa")
                                                         << "{t}/casa/.cache/{app}/Temporal";
    QTest::newRow("relative XDG_CACHE_HOME, no HOME") << QByteArray("cache") << unset << QString();
    QTest::newRow("no XDG_CACHE_HOME, relative HOME") << unset << QByteArray("casa") << QString();
    QTest::newRow("neither") << unset << unset << QString();
}

// The icons of a program installed in a system folder go into the user's cache folder by the XDG
// rules; with none, into a folder of this run's own in the system's temporary folder. Never into
// the folder the program was started from.
void TestIconCache::installedProgramsFolderFollowsTheXdgRules()
{
    QFETCH(QByteArray, cacheHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    cacheHome.replace("{t}", QFile::encodeName(FTemp->path()));
    home.replace("{t}", QFile::encodeName(FTemp->path()));
    expected.replace(QStringLiteral("{t}"), FTemp->path()).replace(QStringLiteral("{app}"), QCoreApplication::applicationName());
    // Declared before the guard, so it is destroyed after it: the process has left this folder by
    // the time it is removed.
    QTemporaryDir startedIn;
    QVERIFY(startedIn.isValid());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(startedIn.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    // Destroyed first at the end of the test, so the environment of the run is back before the
    // working folder changes.
    const TScopedEnvironment environment({{"XDG_CACHE_HOME", cacheHome}, {"HOME", home}});

    const QString folder = TIconCache::DefaultFolder(QStringLiteral("/usr/bin"));
    if (expected.isEmpty()) {
        const QString runFolders = QDir::tempPath() + QStringLiteral("/brisora-");
        QVERIFY2(folder.startsWith(runFolders) && folder.endsWith(QStringLiteral("/Temporal")), qPrintable(folder));
        // The run's own folder must already exist when the path is given out. Nothing is asked
        // here about the Temporal folder inside it.
        QVERIFY2(QFileInfo(folder).dir().exists(), qPrintable(folder));
    } else {
        QCOMPARE(folder, expected);
    }
    QVERIFY(QFileInfo(folder).isAbsolute());
    // A relative path would have been resolved against this folder, so an entry here would show
    // that one was used.
    QCOMPARE(QDir(startedIn.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// Starts a QCoreApplication and no GUI, which is enough for QImage and lets the tests run without
// a display.
QTEST_GUILESS_MAIN(TestIconCache)
#include "tst_iconcache.moc"
