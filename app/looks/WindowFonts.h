#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QWidget;

// The fonts of the layout by their role, by character height in pixels at 96 dots per inch.
namespace WindowFonts {
QFont Window();                                // the window and its controls: "MS Sans Serif", 11 px
QFont Panel(int pixelSize, bool bold = false); // the current conditions and the hours' temperatures: "Segoe UI"
QFont Chart(int pixelSize);                    // the chart's texts: "Verdana"

// Gives the window's font, as their own, to the controls under `root` that show text and have no
// font of their own, nor a parent below `root` with one: a control that only inherits the font
// falls back to the toolkit's default font under a skin's style sheet. Returns those controls.
QList<QWidget *> GiveWindowFont(QWidget *root);

// Maps the layout's families, which Windows carries, to fonts that Linux systems carry.
void InstallSubstitutions();

// The family that draws `family` on this machine: the family itself when it is installed,
// otherwise its first installed substitute (QFont::substitutes), otherwise `family` as it is.
QString InstalledFamily(const QString &family);
} // namespace WindowFonts
