#pragma once

#include "common/BrisoraError.h"

#include <QList>
#include <QPalette>
#include <QString>

#include <utility>

// A skin file that cannot be used: the message says which line and why.
class ESkinError : public EBrisoraError {
public:
    using EBrisoraError::EBrisoraError;
};

// One skin, read from a text file of three sections:
//
//   [Skin]          Name=<display name>, Base=<Qt style key, e.g. Fusion>
//   [Palette]       <Role>=#rrggbb for the active group (the inactive group follows it),
//                   Inactive.<Role>=#rrggbb to set an inactive colour apart,
//                   Disabled.<Role>=#rrggbb for the disabled group
//   [StyleSheet]    the rest of the file, taken as it stands: a Qt style sheet
//
// Every role of SkinColorRoles() must be given for the active and the disabled group. Before
// [StyleSheet], blank lines and lines starting with '#' or ';' are ignored.
struct TSkin {
    QString Name;
    QString BaseStyle;
    QPalette Palette;
    QString StyleSheet;

    // Throws ESkinError when the text is not a complete, valid skin.
    static TSkin Parse(const QString &text);
    // Reads a skin file (UTF-8); an unreadable file is an ESkinError too.
    static TSkin Load(const QString &fileName);
};

// The palette roles a skin sets, with the names it uses for them.
const QList<std::pair<QPalette::ColorRole, QString>> &SkinColorRoles();
