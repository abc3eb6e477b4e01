/*
 * Builds each folder in two steps: BaseFolder picks the base from the XDG variable or from HOME,
 * and ProgramFolderIn appends the program's names to it. An empty string passes through both steps
 * as "no folder", and nothing is created on disk.
 */
#include "service/UserFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace {

QString AbsoluteFromEnvironment(const char *variable)
{
    // File names, not text: the bytes as the system holds them.
    const QString value = QFile::decodeName(qgetenv(variable));
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString ProgramFolderIn(const QString &base)
{
    if (base.isEmpty())
        return {};
    // Each name brings its own slash, so the root is dropped first: "/" and the name "Brisora"
    // give "/Brisora", not "//Brisora".
    QString folder = base == u"/" ? QString() : base;
    for (const QString &name : {QCoreApplication::organizationName(), QCoreApplication::applicationName()})
        if (!name.isEmpty())
            folder += u'/' + name;
    return folder;
}

QString BaseFolder(const char *variable, const QString &underHome)
{
    QString fromVariable = AbsoluteFromEnvironment(variable);
    if (!fromVariable.isEmpty())
        return fromVariable;
    const QString home = AbsoluteFromEnvironment("HOME");
    return home.isEmpty() ? QString() : QDir::cleanPath(home + u'/' + underHome);
}

} // namespace

QString UserConfigFolder()
{
    return ProgramFolderIn(BaseFolder("XDG_CONFIG_HOME", QStringLiteral(".config")));
}

QString UserCacheFolder()
{
    return ProgramFolderIn(BaseFolder("XDG_CACHE_HOME", QStringLiteral(".cache")));
}
