#include "service/ServiceKeyFile.h"

#include "service/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A configuration file is a few lines; anything far larger is not one.
constexpr qsizetype MaxConfigBytes = 1024 * 1024;

// Times the edit is made again when another program changed the file while it was being made.
constexpr int MaxWriteAttempts = 4;

// How long a save waits for the saves of other running Brisoras in the same folder, in steps of
// 10 ms; a process that holds the folder longer (stopped, say) is not waited for any further.
constexpr int FolderWaitSteps = 500;

const QByteArray Utf8Bom = "\xEF\xBB\xBF";

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString CannotSave(const QString &reason)
{
    return QStringLiteral("No se puede guardar la clave: %1").arg(reason);
}

// One line as the settings reader takes it: a backslash carries the line on over a line break.
struct TLine {
    qsizetype begin = 0; // first byte
    qsizetype end = 0;   // the line break that ends it, or the end of the text
    qsizetype next = 0;  // the first byte after that line break
    int number = 0;      // of its first line in the file, from 1
    QByteArray content;  // without the carried-over line breaks
};

std::vector<TLine> SplitLines(const QByteArray &text, qsizetype from)
{
    std::vector<TLine> lines;
    const qsizetype size = text.size();
    int number = 1;
    qsizetype i = from;
    while (i < size) {
        TLine line;
        line.begin = i;
        line.number = number;
        while (i < size) {
            const char c = text.at(i);
            if (c == '\n' || c == '\r')
                break;
            if (c == '\\' && i + 1 < size) {
                const char escaped = text.at(i + 1);
                i += 2;
                if (escaped == '\r' && i < size && text.at(i) == '\n')
                    ++i;
                if (escaped == '\n' || escaped == '\r') {
                    ++number;
                    continue;
                }
                line.content += c;
                line.content += escaped;
                continue;
            }
            line.content += c;
            ++i;
        }
        line.end = i;
        if (i < size)
            i += (text.at(i) == '\r' && i + 1 < size && text.at(i + 1) == '\n') ? 2 : 1;
        line.next = i;
        lines.push_back(line);
        ++number;
    }
    return lines;
}

QByteArray TrimmedBlanks(const QByteArray &bytes)
{
    qsizetype first = 0, last = bytes.size();
    while (first < last && (bytes.at(first) == ' ' || bytes.at(first) == '\t'))
        ++first;
    while (last > first && (bytes.at(last - 1) == ' ' || bytes.at(last - 1) == '\t'))
        --last;
    return bytes.mid(first, last - first);
}

// A key as the settings reader unescapes it: "%XX" and "%UXXXX" stand for one character.
QString UnescapedKey(const QByteArray &key)
{
    QString result;
    const QString text = QString::fromUtf8(key);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool wide = text.at(i) == u'%' && i + 1 < text.size() && text.at(i + 1) == u'U';
        const qsizetype digits = wide ? 4 : 2;
        const qsizetype start = i + (wide ? 2 : 1);
        bool ok = false;
        const uint code = text.at(i) == u'%' ? text.mid(start, digits).toUInt(&ok, 16) : 0;
        if (ok && start + digits <= text.size()) {
            result += QChar(char16_t(code));
            i = start + digits - 1;
        } else {
            result += text.at(i);
        }
    }
    return result;
}

// The line break the file uses, from its first one.
QByteArray LineBreakOf(const QByteArray &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\n')
            return "\n";
        if (text.at(i) == '\r')
            return i + 1 < text.size() && text.at(i + 1) == '\n' ? QByteArray("\r\n") : QByteArray("\r");
    }
    return "\n";
}

// Why the bytes are no text of settings; empty when they are text.
QString NotTextReason(const QByteArray &text)
{
    if (text.size() > MaxConfigBytes)
        return QStringLiteral("pasa de %1 bytes").arg(MaxConfigBytes);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F)
            return QStringLiteral("tiene bytes que no son texto");
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder(text);
    if (decoder.hasError())
        return QStringLiteral("tiene bytes que no son texto UTF-8");
    return {};
}

QString CannotRead(const QString &path, int error)
{
    return CannotSave(QStringLiteral("no se puede leer %1 (%2).").arg(Shown(path), qt_error_string(error)));
}

// Which file a name stood for, and as what: another program that writes the file, in place or
// by renaming a new one over it, changes at least one of these.
struct TIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const TIdentity &other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

TIdentity IdentityOf(const struct stat &info)
{
    return TIdentity{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// What stands at `path` now, a link not followed.
TIdentity IdentityAt(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return IdentityOf(info);
}

struct TFileState {
    QString target; // the file itself, a link followed
    bool exists = false;
    TIdentity read; // of the target as it was read
    QByteArray text;
    QString problem; // for the user; empty when the file can take a key
};

TFileState Inspect(const QString &path)
{
    TFileState state;
    state.target = path;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        // A folder on the way that is missing, or is no folder, is for the write to make or report.
        if (errno != ENOENT && errno != ENOTDIR)
            state.problem = CannotRead(path, errno);
        return state;
    }
    state.exists = true;
    if (S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(native.constData(), resolved)) {
            state.problem = CannotSave(QStringLiteral("%1 es un enlace que no lleva a ningún archivo.").arg(Shown(path)));
            return state;
        }
        state.target = QFile::decodeName(resolved);
        if (::stat(resolved, &info) != 0) {
            state.problem = CannotRead(path, errno);
            return state;
        }
    }
    if (S_ISDIR(info.st_mode)) {
        state.problem = CannotSave(QStringLiteral("%1 es una carpeta, no un archivo.").arg(Shown(path)));
        return state;
    }
    if (!S_ISREG(info.st_mode)) {
        state.problem = CannotSave(QStringLiteral("%1 no es un archivo corriente.").arg(Shown(path)));
        return state;
    }
    // Never blocks: a file that stopped being a regular one meanwhile is read as what it is now.
    const int fd = ::open(QFile::encodeName(state.target).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        state.problem = CannotRead(path, errno);
        return state;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            state.problem = CannotRead(path, errno);
            break;
        }
        if (count == 0)
            break;
        state.text.append(buffer, count);
        if (state.text.size() > MaxConfigBytes)
            break;
    }
    struct stat opened {};
    if (state.problem.isEmpty() && ::fstat(fd, &opened) != 0)
        state.problem = CannotRead(path, errno);
    ::close(fd);
    if (!state.problem.isEmpty())
        return state;
    state.read = IdentityOf(opened);
    // Root may write any file, so the owner's permission bit decides: a file its owner made
    // read-only is one the user keeps as it is.
    if ((opened.st_mode & S_IWUSR) == 0) {
        state.problem = CannotSave(QStringLiteral("%1 es de solo lectura (modo %2), y Brisora no cambia un archivo "
                                                  "que su dueño no puede escribir; para guardar la clave en él, "
                                                  "dele permiso de escritura (chmod u+w).")
                                       .arg(Shown(path), QStringLiteral("%1").arg(opened.st_mode & 07777, 4, 8, QLatin1Char('0'))));
        return state;
    }
    QString why;
    if (!TextWithServiceKey(state.text, QString(), &why))
        state.problem = CannotSave(QStringLiteral("%1 no es un archivo de ajustes que Brisora entienda (%2); "
                                                  "corríjalo a mano o quítelo.")
                                       .arg(Shown(path), why));
    return state;
}

// Makes the folder and the missing ones above it, each readable by the user only.
bool MakeFolders(const QString &folder, QString *failed, int *error)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = clean.indexOf(u'/', from);
        const QString part = slash < 0 ? clean : clean.left(slash);
        const QByteArray native = QFile::encodeName(part);
        if (::mkdir(native.constData(), 0700) != 0) {
            struct stat info {};
            const int made = errno;
            if (made != EEXIST || ::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                *failed = part;
                *error = made == EEXIST ? ENOTDIR : made;
                return false;
            }
        }
        if (slash < 0)
            return true;
        from = slash + 1;
    }
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

// One read, edit and write of the file. When another program changed the file since it was read,
// nothing is written and `changed` is set: the edit is to be made again on what is there now.
QString WriteServiceKeyOnce(const QString &path, const QString &key, bool *changed)
{
    const TFileState state = Inspect(path);
    if (!state.problem.isEmpty())
        return state.problem;
    const std::optional<QByteArray> text = state.exists ? TextWithServiceKey(state.text, key) : std::optional<QByteArray>("ServiceKey=" + key.toUtf8() + '\n');
    if (!text) // Inspect has read it as understood
        return CannotSave(QStringLiteral("%1 no se entiende.").arg(Shown(path)));

    const QFileInfo target(state.target);
    const QString folder = target.absolutePath();
    QString failedFolder;
    int error = 0;
    if (!MakeFolders(folder, &failedFolder, &error))
        return CannotSave(QStringLiteral("no se puede crear la carpeta %1 (%2).").arg(Shown(failedFolder), qt_error_string(error)));

    // Ones left by a save that was killed hold a key too.
    const QString prefix = QStringLiteral(".") + target.fileName() + u'.';
    RemoveStaleTemporaryFiles(folder, prefix);
    QByteArray temporary;
    const int fd = MakeHeldTemporaryFile(folder, prefix, &temporary);
    if (fd < 0)
        return CannotSave(QStringLiteral("no se puede escribir en la carpeta %1 (%2).").arg(Shown(folder), qt_error_string(errno)));
    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, *text) && ::fsync(fd) == 0;
    error = ok ? 0 : errno;
    if (ok && IdentityAt(state.target) != state.read) {
        ::unlink(temporary.constData());
        ::close(fd);
        *changed = true;
        return {};
    }
    // Renamed while still held, so that no cleaner takes it for a stale one.
    if (ok && ::rename(temporary.constData(), QFile::encodeName(state.target).constData()) != 0) {
        ok = false;
        error = errno;
    }
    ::close(fd);
    if (!ok) {
        ::unlink(temporary.constData());
        return CannotSave(QStringLiteral("no se pudo escribir %1 (%2); el archivo no ha cambiado.")
                              .arg(Shown(path), qt_error_string(error)));
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {};
}

} // namespace

std::optional<QString> ServiceKeyFromText(const QString &typed)
{
    const QString key = typed.trimmed().toLower();
    if (key.size() != 32)
        return std::nullopt;
    for (const QChar c : key)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return std::nullopt;
    return key;
}

std::optional<QByteArray> TextWithServiceKey(const QByteArray &text, const QString &key, QString *why)
{
    const auto refuse = [why](const QString &reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (const QString reason = NotTextReason(text); !reason.isEmpty())
        return refuse(reason);
    const qsizetype from = text.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    const std::vector<TLine> lines = SplitLines(text, from);

    std::vector<qsizetype> keyLines; // the ServiceKey entries of the general part
    qsizetype lastTopEntry = -1;     // the last entry before the first section
    bool inGeneral = true, beforeSections = true;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const QByteArray content = TrimmedBlanks(lines[i].content);
        if (content.isEmpty() || content.startsWith(';') || content.startsWith('#'))
            continue;
        if (content.startsWith('[')) {
            const qsizetype close = content.indexOf(']');
            if (close < 0)
                return refuse(QStringLiteral("la sección de la línea %1 no se cierra con «]»").arg(lines[i].number));
            inGeneral = TrimmedBlanks(content.mid(1, close - 1)).compare("general", Qt::CaseInsensitive) == 0;
            beforeSections = false;
            continue;
        }
        const qsizetype equals = content.indexOf('=');
        const qsizetype comment = content.indexOf(';');
        if (equals < 0 || (comment >= 0 && comment < equals))
            return refuse(QStringLiteral("la línea %1 no es un ajuste «nombre=valor», una sección ni un comentario")
                              .arg(lines[i].number));
        if (inGeneral && UnescapedKey(TrimmedBlanks(content.left(equals))) == u"ServiceKey")
            keyLines.push_back(i);
        if (beforeSections)
            lastTopEntry = i;
    }

    const QByteArray lineBreak = LineBreakOf(text);
    const QByteArray entry = "ServiceKey=" + key.toUtf8();
    QByteArray result;
    result.reserve(text.size() + entry.size() + 2);
    if (keyLines.empty()) {
        const qsizetype at = lastTopEntry >= 0 ? lines[lastTopEntry].next : from;
        result = text.left(at);
        if (lastTopEntry >= 0 && lines[lastTopEntry].next == lines[lastTopEntry].end)
            result += lineBreak; // the last line had no line break of its own
        result += entry + lineBreak + text.mid(at);
        return result;
    }
    result = text.left(from);
    qsizetype nextKeyLine = 0;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const TLine &line = lines[i];
        if (nextKeyLine < qsizetype(keyLines.size()) && keyLines[nextKeyLine] == i) {
            result += entry + text.mid(line.end, line.next - line.end);
            ++nextKeyLine;
        } else {
            result += text.mid(line.begin, line.next - line.begin);
        }
    }
    return result;
}

QString ConfigFileProblem(const QString &path)
{
    return Inspect(path).problem;
}

QString WriteServiceKey(const QString &path, const QString &key)
{
    // Saves of this program take turns by a lock on the folder, so that many at once do not take
    // each other for another program's changes; the check of the file still guards against the
    // others.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto unlock = qScopeGuard([folder] {
        if (folder >= 0)
            ::close(folder);
    });
    for (int step = 0; folder >= 0 && step < FolderWaitSteps && ::flock(folder, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
         ++step)
        ::usleep(10000);
    for (int attempt = 0; attempt < MaxWriteAttempts; ++attempt) {
        bool changed = false;
        QString failure = WriteServiceKeyOnce(path, key, &changed);
        if (!changed)
            return failure;
    }
    return CannotSave(QStringLiteral("otro programa ha cambiado %1 mientras se guardaba la clave, %2 veces seguidas; "
                                     "no se ha escrito nada. Vuelva a intentarlo cuando ese programa acabe.")
                          .arg(Shown(path))
                          .arg(MaxWriteAttempts));
}
