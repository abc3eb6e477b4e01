// Prints where TIconCache::ChooseFolder puts the icons for a program folder and a fallback folder,
// so that a test can ask it as another user or under a read-only mount.
#include "service/IconCache.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM-FOLDER FALLBACK-FOLDER\n", argv[0]);
        return 2;
    }
    const QString programFolder = QString::fromLocal8Bit(argv[1]);
    const QString fallbackBase = QString::fromLocal8Bit(argv[2]);
    // A folder this process cannot even see would send it to the fallback for the wrong reason.
    std::printf("visible: %d\n", QFileInfo(programFolder).isDir() ? 1 : 0);
    std::printf("folder: %s\n", TIconCache::ChooseFolder(programFolder, fallbackBase).toLocal8Bit().constData());
    return 0;
}
