/*
 * Builds the text of a skin that gives every colour role twice, plain and for the disabled group,
 * and writes such texts into a temporary folder.
 */
#include "tests/styles/SkinFolder.h"

#include "app/looks/Skin.h"

#include <QFile>
#include <QStringList>

QString ValidSkinText(const QString &name)
{
    QStringList lines{QStringLiteral("[Skin]"), QStringLiteral("Name=") + name, QStringLiteral("Base=Fusion"),
                      QStringLiteral("[Palette]")};
    for (const auto &role : SkinColorRoles()) {
        lines.append(role.second + QStringLiteral("=#102030"));
        lines.append(QStringLiteral("Disabled.") + role.second + QStringLiteral("=#405060"));
    }
    // The sheet has to come last, since everything after its header belongs to it.
    lines.append(QStringLiteral("[StyleSheet]"));
    lines.append(QStringLiteral("QLabel { color: #102030; }"));
    return lines.join(QLatin1Char('\n'));
}

void TSkinFolder::Write(const QString &fileName, const QString &text)
{
    QFile file(FDir.filePath(fileName));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}
