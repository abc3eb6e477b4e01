#include "WindowFonts.h"

namespace {
QFont Make(const QString &family, int pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
} // namespace

namespace WindowFonts {
QFont Window() { return Make(QStringLiteral("MS Sans Serif"), 11, false); }
QFont SegoeUI(int pixelSize, bool bold) { return Make(QStringLiteral("Segoe UI"), pixelSize, bold); }
QFont Verdana(int pixelSize) { return Make(QStringLiteral("Verdana"), pixelSize, false); }
} // namespace WindowFonts
