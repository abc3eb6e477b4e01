#pragma once

#include <QFont>

// The fonts of the layout, by character height in pixels at 96 dots per inch.
namespace WindowFonts {
QFont Window();                                   // "MS Sans Serif", 11 px
QFont SegoeUI(int pixelSize, bool bold = false);  // the panel's and the hour frames' font
QFont Verdana(int pixelSize);                     // the chart's texts
} // namespace WindowFonts
