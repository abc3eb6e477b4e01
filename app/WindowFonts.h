#pragma once

#include <QFont>
#include <QString>

// The fonts of the layout, by character height in pixels at 96 dots per inch.
namespace WindowFonts {
QFont Window();                                   // "MS Sans Serif", 11 px
QFont SegoeUI(int pixelSize, bool bold = false);  // the panel's and the hour frames' font
QFont Verdana(int pixelSize);                     // the chart's texts

// The family that draws `family` on this machine: the family itself when it is installed,
// otherwise its first installed substitute (QFont::substitutes), otherwise `family` as it is.
QString InstalledFamily(const QString &family);
} // namespace WindowFonts
