#include "service/TemporaryFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int UniqueLength = 6; // mkstemp's "XXXXXX"

bool IsUniquePart(const char *text)
{
    int length = 0;
    for (; text[length] != '\0'; ++length) {
        const char c = text[length];
        const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letterOrDigit || length >= UniqueLength)
            return false;
    }
    return length == UniqueLength;
}

} // namespace

int MakeHeldTemporaryFile(const QString &folder, const QString &prefix, QByteArray *path)
{
    const QByteArray pattern = QFile::encodeName(folder + u'/' + prefix) + "XXXXXX";
    for (;;) {
        QByteArray name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // A cleaner that took the file for a stale one between its making and this lock has
        // removed it: then another is made. Where locks are not to be had, the file serves
        // unheld (and no cleaner removes it, as it cannot lock it either).
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat info {};
        if (locked != 0 || ::fstat(fd, &info) != 0 || info.st_nlink > 0) {
            *path = name;
            return fd;
        }
        ::close(fd);
    }
}

void RemoveStaleTemporaryFiles(const QString &folder, const QString &prefix)
{
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const QByteArray nativePrefix = QFile::encodeName(prefix);
    const int folderFd = ::open(nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR *listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strncmp(name, nativePrefix.constData(), size_t(nativePrefix.size())) != 0
            || !IsUniquePart(name + nativePrefix.size()))
            continue;
        // Never follows a link, never waits on a pipe or a device.
        const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened {
        }, named{};
        const bool stale = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == user
                           && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Still the file that was opened and found unheld: the name is unlinked while the lock
        // is kept, so a writer that made it just now sees it gone and makes another.
        if (stale && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino)
            ::unlinkat(folderFd, name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}
