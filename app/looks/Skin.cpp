#include "app/looks/Skin.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QStyleFactory>

#include <algorithm>
#include <optional>

const QList<std::pair<QPalette::ColorRole, QString>> &SkinColorRoles()
{
    static const QList<std::pair<QPalette::ColorRole, QString>> roles = {
        {QPalette::WindowText, QStringLiteral("WindowText")},
        {QPalette::Button, QStringLiteral("Button")},
        {QPalette::Light, QStringLiteral("Light")},
        {QPalette::Midlight, QStringLiteral("Midlight")},
        {QPalette::Dark, QStringLiteral("Dark")},
        {QPalette::Mid, QStringLiteral("Mid")},
        {QPalette::Text, QStringLiteral("Text")},
        {QPalette::BrightText, QStringLiteral("BrightText")},
        {QPalette::ButtonText, QStringLiteral("ButtonText")},
        {QPalette::Base, QStringLiteral("Base")},
        {QPalette::Window, QStringLiteral("Window")},
        {QPalette::Shadow, QStringLiteral("Shadow")},
        {QPalette::Highlight, QStringLiteral("Highlight")},
        {QPalette::HighlightedText, QStringLiteral("HighlightedText")},
        {QPalette::Link, QStringLiteral("Link")},
        {QPalette::LinkVisited, QStringLiteral("LinkVisited")},
        {QPalette::AlternateBase, QStringLiteral("AlternateBase")},
        {QPalette::ToolTipBase, QStringLiteral("ToolTipBase")},
        {QPalette::ToolTipText, QStringLiteral("ToolTipText")},
        {QPalette::PlaceholderText, QStringLiteral("PlaceholderText")},
    };
    return roles;
}

namespace {

enum class TSection {
    None,
    Skin,
    Palette
};

[[noreturn]] void Fail(int lineNumber, const QString &reason)
{
    throw ESkinError(QStringLiteral("line %1: %2").arg(lineNumber).arg(reason));
}

std::optional<QPalette::ColorRole> RoleNamed(const QString &name)
{
    for (const auto &[role, roleName] : SkinColorRoles())
        if (roleName == name)
            return role;
    return std::nullopt;
}

QString StyleKeyNamed(const QString &name)
{
    for (const QString &key : QStyleFactory::keys())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    return {};
}

struct TPaletteEntry {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

TPaletteEntry PaletteEntryNamed(const QString &key, int lineNumber)
{
    QString roleName = key;
    QPalette::ColorGroup group = QPalette::Active;
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString groupName = key.left(dot);
        roleName = key.mid(dot + 1);
        if (groupName == QLatin1String("Active"))
            group = QPalette::Active;
        else if (groupName == QLatin1String("Inactive"))
            group = QPalette::Inactive;
        else if (groupName == QLatin1String("Disabled"))
            group = QPalette::Disabled;
        else
            Fail(lineNumber, QStringLiteral("unknown colour group '%1'").arg(groupName));
    }
    const auto role = RoleNamed(roleName);
    if (!role)
        Fail(lineNumber, QStringLiteral("unknown colour role '%1'").arg(roleName));
    return {group, *role};
}

QColor ColourOf(const QString &value, int lineNumber)
{
    // "#" and six hexadecimal digits, checked by hand: no pattern engine is set up at start-up
    // for this alone.
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    const bool wellFormed = value.size() == 7 && value.front() == u'#'
                            && std::all_of(value.begin() + 1, value.end(), isHexDigit);
    if (!wellFormed)
        Fail(lineNumber, QStringLiteral("'%1' is not a colour of the form #rrggbb").arg(value));
    return QColor::fromString(value);
}

} // namespace

TSkin TSkin::Parse(const QString &text)
{
    TSkin skin;
    TSection section = TSection::None;
    QSet<QString> seenSections;
    QSet<QString> seenSkinKeys;
    bool colourSet[QPalette::NColorGroups][QPalette::NColorRoles] = {};

    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i) + 1;
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;

        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (seenSections.contains(name))
                Fail(lineNumber, QStringLiteral("section [%1] given twice").arg(name));
            seenSections.insert(name);
            if (name == QLatin1String("Skin")) {
                section = TSection::Skin;
            } else if (name == QLatin1String("Palette")) {
                section = TSection::Palette;
            } else if (name == QLatin1String("StyleSheet")) {
                skin.StyleSheet = lines.mid(i + 1).join(QLatin1Char('\n'));
                break;
            } else {
                Fail(lineNumber, QStringLiteral("unknown section [%1]").arg(name));
            }
            continue;
        }

        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (section == TSection::None)
            Fail(lineNumber, QStringLiteral("text before the first section"));
        if (equals <= 0)
            Fail(lineNumber, QStringLiteral("expected Key=Value"));
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();

        if (section == TSection::Skin) {
            if (seenSkinKeys.contains(key))
                Fail(lineNumber, QStringLiteral("'%1' given twice").arg(key));
            seenSkinKeys.insert(key);
            if (key == QLatin1String("Name")) {
                if (value.isEmpty())
                    Fail(lineNumber, QStringLiteral("empty skin name"));
                skin.Name = value;
            } else if (key == QLatin1String("Base")) {
                skin.BaseStyle = StyleKeyNamed(value);
                if (skin.BaseStyle.isEmpty())
                    Fail(lineNumber, QStringLiteral("unknown base style '%1'").arg(value));
            } else {
                Fail(lineNumber, QStringLiteral("unknown key '%1' in [Skin]").arg(key));
            }
        } else {
            const TPaletteEntry entry = PaletteEntryNamed(key, lineNumber);
            if (colourSet[entry.Group][entry.Role])
                Fail(lineNumber, QStringLiteral("colour '%1' given twice").arg(key));
            skin.Palette.setColor(entry.Group, entry.Role, ColourOf(value, lineNumber));
            colourSet[entry.Group][entry.Role] = true;
        }
    }

    const int endLine = int(lines.size());
    if (skin.Name.isEmpty())
        Fail(endLine, QStringLiteral("the skin has no Name"));
    if (skin.BaseStyle.isEmpty())
        Fail(endLine, QStringLiteral("the skin has no Base style"));
    for (const auto &[role, roleName] : SkinColorRoles()) {
        if (!colourSet[QPalette::Active][role])
            Fail(endLine, QStringLiteral("no colour for %1").arg(roleName));
        if (!colourSet[QPalette::Disabled][role])
            Fail(endLine, QStringLiteral("no colour for Disabled.%1").arg(roleName));
        if (!colourSet[QPalette::Inactive][role])
            skin.Palette.setColor(QPalette::Inactive, role, skin.Palette.color(QPalette::Active, role));
    }
    return skin;
}

TSkin TSkin::Load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ESkinError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ESkinError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    try {
        return Parse(QString::fromUtf8(data));
    } catch (const ESkinError &error) {
        throw ESkinError(QStringLiteral("%1: %2").arg(fileName, error.Message()));
    }
}
