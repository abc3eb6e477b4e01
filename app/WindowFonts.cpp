#include "WindowFonts.h"

#include <QFontDatabase>
#include <QHash>

namespace {
QFont Make(const QString &family, int pixelSize, bool bold)
{
    QFont font(WindowFonts::InstalledFamily(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
} // namespace

namespace WindowFonts {

QString InstalledFamily(const QString &family)
{
    // Qt draws a family that is not installed with its substitute too, but only after a
    // fontconfig search for fallbacks of the missing family, once per family and style: the
    // dearest part of opening the window. Naming the substitute straight away skips it.
    const QStringList substitutes = QFont::substitutes(family);
    const QString key = family + QLatin1Char('\n') + substitutes.join(QLatin1Char('\n'));
    static QHash<QString, QString> known;
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;

    // Substitutes come back in lower case: the installed family's own spelling is used.
    const QStringList installed = QFontDatabase::families();
    const auto spelling = [&installed](const QString &name) {
        for (const QString &candidate : installed)
            if (candidate.compare(name, Qt::CaseInsensitive) == 0)
                return candidate;
        return QString();
    };
    QString drawing = family;
    if (spelling(family).isEmpty()) {
        for (const QString &substitute : substitutes) {
            if (const QString found = spelling(substitute); !found.isEmpty()) {
                drawing = found;
                break;
            }
        }
    }
    known.insert(key, drawing);
    return drawing;
}

QFont Window() { return Make(QStringLiteral("MS Sans Serif"), 11, false); }
QFont SegoeUI(int pixelSize, bool bold) { return Make(QStringLiteral("Segoe UI"), pixelSize, bold); }
QFont Verdana(int pixelSize) { return Make(QStringLiteral("Verdana"), pixelSize, false); }

} // namespace WindowFonts
