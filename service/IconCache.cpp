#include "service/IconCache.h"

#include "service/TemporaryFiles.h"
#include "service/UserFolders.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace {

QString CannotOpenMessage(const QString &filePath, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(filePath), reason);
}

// Blanks and control characters at either end, as a typed address might carry them.
QString TrimmedAddress(const QString &address)
{
    const auto isJunk = [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; };
    qsizetype start = 0;
    qsizetype end = address.size();
    while (start < end && isJunk(address.at(start)))
        ++start;
    while (end > start && isJunk(address.at(end - 1)))
        --end;
    return address.mid(start, end - start);
}

std::filesystem::path NativePath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// The service's icons are 50 x 50 pixels (200 x 200 at four times the size): a picture beyond
// this is no weather icon, and is refused before it is unpacked.
constexpr int MaxIconSide = 512;

// The pictures kept between views, with their files, hold at most this much: the service's few
// dozen icons take a few hundred KiB, and pictures as large as an icon may be cannot pile up.
constexpr std::size_t MaxDecodedIcons = 128;
constexpr qint64 MaxDecodedBytes = 4 * 1024 * 1024;

// Decodes a PNG picture with its transparency. Throws EIconLoadError with the decoder's message,
// or when the picture is larger than an icon.
QImage DecodeIcon(QIODevice *device)
{
    // Qt's allocation limit stays in force as well.
    QImageReader reader(device, "png");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (size.width() > MaxIconSide || size.height() > MaxIconSide)
        throw EIconLoadError(QStringLiteral("La imagen mide %1 \u00D7 %2 p\u00EDxeles: un icono no pasa de %3 \u00D7 %3.")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(MaxIconSide));
    QImage image = reader.read();
    if (image.isNull())
        throw EIconLoadError(reader.errorString());
    if (image.hasAlphaChannel() && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// Files larger than this are decoded as they are read and not kept. Even a 512 x 512 icon stored
// without compression stays under it.
constexpr qint64 MaxRememberedFileBytes = 2 * 1024 * 1024;

// A file descriptor closed when it goes.
class TFileHandle {
public:
    explicit TFileHandle(int handle = -1) : FHandle(handle) {}
    ~TFileHandle()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    TFileHandle(const TFileHandle &) = delete;
    TFileHandle &operator=(const TFileHandle &) = delete;
    int Get() const { return FHandle; }
    int Release() { return std::exchange(FHandle, -1); }

private:
    int FHandle;
};

// Words for what stands at `path` when it is no regular file (`mode` of the entry a link leads
// to, if it is one).
QString WhatStandsThere(const QString &path, mode_t mode)
{
    QString kind;
    if (S_ISDIR(mode))
        kind = QStringLiteral("una carpeta");
    else if (S_ISFIFO(mode))
        kind = QStringLiteral("una tuber\u00EDa con nombre (FIFO)");
    else if (S_ISSOCK(mode))
        kind = QStringLiteral("un socket");
    else if (S_ISCHR(mode))
        kind = QStringLiteral("un dispositivo de caracteres");
    else if (S_ISBLK(mode))
        kind = QStringLiteral("un dispositivo de bloques");
    else
        kind = QStringLiteral("algo que no es un archivo");
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISLNK(entry.st_mode))
        kind = QStringLiteral("un enlace a ") + kind;
    return QStringLiteral("No se pudo abrir el icono \"%1\": all\u00ED hay %2, no un archivo.")
        .arg(QDir::toNativeSeparators(path), kind);
}

// What stands at an icon's path, opened for reading when it is a regular file (links followed).
struct TIconFile {
    // The whole file when it is a regular file of at most MaxRememberedFileBytes.
    std::optional<QByteArray> bytes;
    // A larger regular file, open for reading.
    std::unique_ptr<QFile> large;
    // Otherwise why it cannot be read, as the box says it.
    QString failure;
    // Nothing that counts as an icon stands there (nothing at all, a dangling link, a pipe, a
    // socket or a device): a download may take its place.
    bool replaceable = false;
};

// The open file handed to `result` as a large one, to be decoded as it is read from its start.
void ReadAsLarge(TFileHandle &file, const QString &path, TIconFile &result)
{
    if (::lseek(file.Get(), 0, SEEK_SET) != 0) {
        result.failure = CannotOpenMessage(path, qt_error_string(errno));
        return;
    }
    auto large = std::make_unique<QFile>();
    if (!large->open(file.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        result.failure = CannotOpenMessage(path, large->errorString());
        return;
    }
    file.Release();
    result.large = std::move(large);
}

// The file at `path`. Opened without waiting (a pipe with no writer would hold the thread for
// ever, a device may wait for its line) and read only when it is a regular file.
TIconFile OpenIconFile(const QString &path)
{
    TIconFile result;
    const int opened = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (opened < 0) {
        const int error = errno;
        struct stat target {};
        // A socket cannot be opened at all; what else could not be opened says why in the
        // system's words.
        if (error != ENOENT && ::stat(QFile::encodeName(path).constData(), &target) == 0 && !S_ISREG(target.st_mode)
            && !S_ISDIR(target.st_mode)) {
            result.failure = WhatStandsThere(path, target.st_mode);
            result.replaceable = true;
        } else {
            result.failure = CannotOpenMessage(path, qt_error_string(error));
            result.replaceable = error == ENOENT;
        }
        return result;
    }
    TFileHandle file(opened);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        result.failure = CannotOpenMessage(path, qt_error_string(errno));
        return result;
    }
    if (S_ISDIR(status.st_mode)) {
        // A link to a folder is replaced by a download like any other link; a folder itself
        // takes no file in its place.
        struct stat entry {};
        if (::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
            result.failure = WhatStandsThere(path, status.st_mode);
            result.replaceable = true;
        } else {
            result.failure = CannotOpenMessage(path, qt_error_string(EISDIR));
        }
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.failure = WhatStandsThere(path, status.st_mode);
        result.replaceable = true;
        return result;
    }
    if (status.st_size > MaxRememberedFileBytes) {
        ReadAsLarge(file, path, result);
        return result;
    }
    // The whole file in a few system calls. One byte more than its size, so that a file grown
    // since is noticed.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        const ssize_t count = ::read(file.Get(), bytes.data() + done, std::size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            result.failure = CannotOpenMessage(path, qt_error_string(errno));
            return result;
        }
        if (count == 0)
            break;
        done += count;
        if (done == bytes.size()) {
            if (done > MaxRememberedFileBytes) {
                // Grown past the bound while it was read.
                ReadAsLarge(file, path, result);
                return result;
            }
            bytes.resize(std::min<qsizetype>(2 * done, MaxRememberedFileBytes + 1));
        }
    }
    bytes.truncate(done);
    result.bytes = std::move(bytes);
    return result;
}

// The file a download is written to before it takes the icon's name, in the cache folder (made
// when missing) under a name of its own that no icon has, held while it is in use
// (MakeHeldTemporaryFile). Made before the transfer, so that a folder that takes no files fetches
// nothing; removed when it goes, unless it was renamed.
class TPartFile {
public:
    explicit TPartFile(const QString &folder)
    {
        int file = MakeHeldTemporaryFile(folder, PartPrefix(), &FPath);
        if (file < 0 && errno == ENOENT && QDir().mkpath(folder))
            file = MakeHeldTemporaryFile(folder, PartPrefix(), &FPath);
        if (file < 0) {
            FError = errno;
            FPath.clear();
            return;
        }
        FFile = file;
        // Read by all, as a file the program made in the usual way; mkostemp gives the owner only.
        if (::fchmod(FFile, 0644) != 0)
            Discard();
    }
    ~TPartFile() { Discard(); }
    TPartFile(const TPartFile &) = delete;
    TPartFile &operator=(const TPartFile &) = delete;

    static QString PartPrefix() { return QStringLiteral(".download-"); }

    bool IsOpen() const { return FFile >= 0; }
    // Why the file could not be made (errno), when it could not.
    int Error() const { return FError; }

    // All of `bytes`; false with the system's words for what failed.
    bool Write(const QByteArray &bytes, QString &error)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t written = ::write(FFile, bytes.constData() + done, std::size_t(bytes.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                error = qt_error_string(written < 0 ? errno : ENOSPC);
                return false;
            }
            done += written;
        }
        return true;
    }

    // Replaces whatever stands at `filePath` (a link included) with the file, renamed while it is
    // still held so that no cleaner takes it for a stale one, then closed; false with the
    // system's words when the close failed, which leaves nothing at `filePath`. A rename that
    // fails leaves things as they were, and the missing icon says so.
    bool RenameTo(const QString &filePath, QString &error)
    {
        const QByteArray target = QFile::encodeName(filePath);
        if (::rename(FPath.constData(), target.constData()) != 0)
            return false;
        FPath.clear();
        const int closed = ::close(std::exchange(FFile, -1));
        if (closed != 0 && errno != EINTR) {
            error = qt_error_string(errno);
            ::unlink(target.constData());
            return false;
        }
        return true;
    }

private:
    void Discard()
    {
        if (FFile >= 0)
            ::close(std::exchange(FFile, -1));
        if (!FPath.isEmpty())
            ::unlink(FPath.constData());
        FPath.clear();
    }

    QByteArray FPath; // empty once renamed, or when nothing was made
    int FFile = -1;
    int FError = 0;
};

QString NotStoredMessage(const QString &filePath, const QString &reason)
{
    return QStringLiteral("No se pudo guardar el icono \"%1\": %2.").arg(QDir::toNativeSeparators(filePath), reason);
}

} // namespace

TIconCache::TIconCache(QString folder, TServiceSettings settings, TDownload download, TDownloadMany downloadMany)
    : FFolder(std::move(folder)), FSettings(std::move(settings)), FDownload(std::move(download)),
      FDownloadMany(std::move(downloadMany))
{
    const THttpClientOptions options = THttpClientOptions::ForIconDownload(FSettings);
    if (!FDownload && !FDownloadMany)
        FDownloadMany = [options](QList<TIconDownload> &downloads) { DownloadFiles(downloads, options); };
    if (!FDownload)
        FDownload = [options](const QString &address, const QString &filePath, QString *notKept) {
            DownloadFile(address, filePath, options, notKept);
        };
}

QString TIconCache::DefaultFolder()
{
    return DefaultFolder(QCoreApplication::applicationDirPath());
}

QString TIconCache::DefaultFolder(const QString &programFolder)
{
    const QString cacheFolder = UserCacheFolder();
    if (!cacheFolder.isEmpty())
        return ChooseFolder(programFolder, cacheFolder);
    // No cache folder of the user's: the icons of this run go into a folder of its own, removed
    // when the program ends, never into a path relative to wherever it was started from.
    static const QTemporaryDir runFolder(QDir::tempPath() + QStringLiteral("/brisora-XXXXXX"));
    return ChooseFolder(programFolder, runFolder.isValid() ? runFolder.path() : QString());
}

QString TIconCache::ChooseFolder(const QString &programFolder, const QString &fallbackBase)
{
    QString besideProgram = programFolder + QStringLiteral("/Temporal");
    if (fallbackBase.isEmpty())
        return besideProgram; // nowhere else to go; a download that cannot be stored fails the display
    QString fallback = fallbackBase + QStringLiteral("/Temporal");
    // Not even a probe there: a folder made by root under /usr outlives the package.
    if (IsSystemFolder(programFolder))
        return fallback;
    if (!QFileInfo::exists(besideProgram)) {
        // Made and removed again: the folder itself is made by the first download, as always.
        QDir program(programFolder);
        if (!program.mkdir(QStringLiteral("Temporal")))
            return fallback;
        const bool takesFiles = QTemporaryFile(besideProgram + QStringLiteral("/.probe-XXXXXX")).open();
        program.rmdir(QStringLiteral("Temporal"));
        return takesFiles ? besideProgram : fallback;
    }
    if (!QFileInfo(besideProgram).isDir())
        return fallback;
    // Permission bits do not tell (root, read-only mounts, access lists): a file made and removed does.
    return QTemporaryFile(besideProgram + QStringLiteral("/.probe-XXXXXX")).open() ? besideProgram : fallback;
}

bool TIconCache::IsSystemFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
    for (const char *system : {"/usr", "/opt", "/bin", "/sbin"}) {
        const QLatin1StringView root(system);
        if (path == root || (path.startsWith(root) && path.mid(root.size(), 1) == QLatin1StringView("/")))
            return true;
    }
    return false;
}

bool TIconCache::IsValidIconCode(const QString &code)
{
    if (code.isEmpty())
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        const bool asciiLetterOrDigit = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!asciiLetterOrDigit)
            return false;
    }
    return true;
}

QString TIconCache::IconAddress(const QString &code) const
{
    return FSettings.iconBaseAddress + QStringLiteral("/img/w/") + code + QStringLiteral(".png");
}

QString TIconCache::CachePath(const QString &code) const
{
    return FFolder + u'/' + code + QStringLiteral(".png");
}

QImage TIconCache::Load(const QString &code) const
{
    const QString path = CachePath(code);
    // A code that could step out of the folder or name something odd is never used on disk.
    if (!IsValidIconCode(code))
        throw EIconLoadError(CannotOpenMessage(path, qt_error_string(ENOENT)));
    // Reading the file is a small part of decoding it, and tells for sure whether it changed.
    TIconFile read = OpenIconFile(path);
    if (read.replaceable) {
        // Nothing that is an icon stands there: a download takes its place. A body that came but
        // could not become the icon says why; otherwise the box says what was found.
        QString notKept;
        RemoveStaleDownloadsOnce();
        if (const auto ahead = FFetchedAhead.constFind(code); ahead != FFetchedAhead.constEnd())
            notKept = *ahead; // fetched with the others of the command already: never twice
        else
            FDownload(IconAddress(code), path, &notKept);
        TIconFile downloaded = OpenIconFile(path);
        if (!downloaded.bytes && !downloaded.large)
            throw EIconLoadError(!notKept.isEmpty() ? notKept : read.failure);
        read = std::move(downloaded);
    }
    if (read.large) {
        Forget(code);
        return DecodeIcon(read.large.get());
    }
    if (!read.bytes)
        throw EIconLoadError(read.failure);
    QByteArray file = std::move(*read.bytes);
    const auto known = FDecoded.find(code);
    if (known != FDecoded.end() && known->second.file == file)
        return known->second.picture;
    Forget(code);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImage picture = DecodeIcon(&buffer);
    const qint64 bytes = file.size() + picture.sizeInBytes();
    if (bytes <= MaxDecodedBytes) {
        if (FDecodedBytes + bytes > MaxDecodedBytes || FDecoded.size() >= MaxDecodedIcons) {
            FDecoded.clear();
            FDecodedBytes = 0;
        }
        FDecoded.emplace(code, TDecoded{std::move(file), picture});
        FDecodedBytes += bytes;
    }
    return picture;
}

void TIconCache::FetchAhead(const QStringList &codes) const
{
    QList<TIconDownload> downloads;
    QStringList fetched;
    for (const QString &code : codes) {
        if (!IsValidIconCode(code) || FFetchedAhead.contains(code) || fetched.contains(code))
            continue;
        struct stat standing {};
        const QByteArray path = QFile::encodeName(CachePath(code));
        if (::stat(path.constData(), &standing) == 0 && S_ISREG(standing.st_mode))
            continue; // Load takes the file there, whatever it holds
        fetched.append(code);
        downloads.append({IconAddress(code), CachePath(code), {}});
    }
    if (downloads.isEmpty())
        return;
    RemoveStaleDownloadsOnce();
    if (FDownloadMany) {
        FDownloadMany(downloads);
    } else {
        for (TIconDownload &download : downloads)
            FDownload(download.address, download.filePath, &download.notKept);
    }
    for (qsizetype i = 0; i < fetched.size(); ++i)
        FFetchedAhead.insert(fetched.at(i), downloads.at(i).notKept);
}

void TIconCache::RemoveStaleDownloadsOnce() const
{
    if (std::exchange(FStaleRemoved, true))
        return;
    // Downloads of a program that was killed while it fetched an icon.
    RemoveStaleTemporaryFiles(FFolder, TPartFile::PartPrefix());
}

void TIconCache::ForgetFetchedAhead() const
{
    FFetchedAhead.clear();
}

void TIconCache::Forget(const QString &code) const
{
    const auto known = FDecoded.find(code);
    if (known == FDecoded.end())
        return;
    FDecodedBytes -= known->second.file.size() + known->second.picture.sizeInBytes();
    FDecoded.erase(known);
}

namespace {

// The part file a download of `filePath` is written to, or none when the cache cannot take the
// file: then nothing is fetched.
std::unique_ptr<TPartFile> PartFileFor(const QString &address, const QString &filePath, QString *notKept)
{
    if (address.isEmpty())
        return nullptr;
    // No file can be made where a folder stands (a link is replaced): then nothing is fetched.
    std::error_code standing;
    if (std::filesystem::symlink_status(NativePath(filePath), standing).type() == std::filesystem::file_type::directory)
        return nullptr;
    const QString folder = QFileInfo(filePath).absolutePath();

    // The body goes to a file of its own first, so that the cache never holds a partial icon and a
    // link planted at the cache path is replaced, never written through.
    auto part = std::make_unique<TPartFile>(folder);
    if (!part->IsOpen()) {
        // A folder closed to writing says so; other failures show as the file that is missing.
        const int error = part->Error();
        if (notKept && (error == EACCES || error == EPERM || error == EROFS))
            *notKept = NotStoredMessage(filePath, qt_error_string(error));
        return nullptr;
    }
    return part;
}

// The answer of the GET through `client` into the part file, and the part file into place.
void FinishDownload(THttpClient &client, const QString &address, const QString &filePath, TPartFile &part,
                    QString *notKept)
{
    QByteArray body;
    try {
        const THttpAnswer answer = client.GetAnswer(TrimmedAddress(address));
        if (answer.status < 200 || answer.status >= 300)
            return;
        body = answer.body;
    } catch (const ETransferCancelled &) {
        throw; // given up on purpose: the command that waited for it ends
    } catch (const std::exception &) {
        return; // every failure of the transfer is silent
    }
    // Only a picture becomes the icon: anything else (a portal's page, the answer meant for
    // another request) would be taken for it for good.
    QBuffer picture(&body);
    picture.open(QIODevice::ReadOnly);
    try {
        DecodeIcon(&picture);
    } catch (const EIconLoadError &error) {
        if (notKept)
            *notKept = error.Message();
        return;
    }
    QString writeError;
    if (!part.Write(body, writeError) || !part.RenameTo(filePath, writeError)) {
        if (notKept && !writeError.isEmpty())
            *notKept = NotStoredMessage(filePath, writeError);
    }
}

} // namespace

void DownloadFile(const QString &address, const QString &filePath, const THttpClientOptions &options,
                  QString *notKept)
{
    const std::unique_ptr<TPartFile> part = PartFileFor(address, filePath, notKept);
    if (!part)
        return;
    THttpClient client(options);
    FinishDownload(client, address, filePath, *part, notKept);
}

void DownloadFiles(QList<TIconDownload> &downloads, const THttpClientOptions &options)
{
    for (qsizetype first = 0; first < downloads.size(); first += MaxDownloadsAtOnce) {
        const qsizetype end = std::min(downloads.size(), first + MaxDownloadsAtOnce);
        struct TRunning {
            TIconDownload *download;
            std::unique_ptr<TPartFile> part;
            std::unique_ptr<THttpClient> client;
        };
        std::vector<TRunning> running;
        for (qsizetype i = first; i < end; ++i) {
            TIconDownload &download = downloads[i];
            std::unique_ptr<TPartFile> part = PartFileFor(download.address, download.filePath, &download.notKept);
            if (!part)
                continue;
            auto client = std::make_unique<THttpClient>(options);
            client->Start(TrimmedAddress(download.address));
            running.push_back({&download, std::move(part), std::move(client)});
        }
        // Each answer is waited for in turn while the others come in meanwhile.
        for (TRunning &each : running)
            FinishDownload(*each.client, each.download->address, each.download->filePath, *each.part,
                           &each.download->notKept);
    }
}

QImage LoadPngIntoBitmap(const QString &filePath)
{
    TIconFile file = OpenIconFile(filePath);
    if (file.large)
        return DecodeIcon(file.large.get());
    if (!file.bytes)
        throw EIconLoadError(file.failure);
    QBuffer buffer(&*file.bytes);
    buffer.open(QIODevice::ReadOnly);
    return DecodeIcon(&buffer);
}
