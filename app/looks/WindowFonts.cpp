#include "app/looks/WindowFonts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

const QString WindowFamily = QStringLiteral("MS Sans Serif");
const QString PanelFamily = QStringLiteral("Segoe UI");
const QString ChartFamily = QStringLiteral("Verdana");

QFont Make(const QString &family, int pixelSize, bool bold)
{
    QFont font(WindowFonts::InstalledFamily(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

bool ShowsText(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const QPushButton *>(widget)
           || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractItemView *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
           || qobject_cast<const QTabWidget *>(widget) || qobject_cast<const QTabBar *>(widget);
}

// Whether the widget, or a parent of it below `root`, has a font of its own.
bool HasOwnFont(const QWidget *widget, const QWidget *root)
{
    for (; widget && widget != root; widget = widget->parentWidget())
        if (widget->testAttribute(Qt::WA_SetFont))
            return true;
    return false;
}

} // namespace

namespace WindowFonts {

QList<QWidget *> GiveWindowFont(QWidget *root)
{
    QList<QWidget *> controls;
    for (QWidget *widget : root->findChildren<QWidget *>())
        if (ShowsText(widget) && !HasOwnFont(widget, root))
            controls.append(widget);
    const QFont font = Window();
    for (QWidget *control : std::as_const(controls))
        control->setFont(font);
    return controls;
}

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

void InstallSubstitutions()
{
    QFont::insertSubstitutions(WindowFamily, {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(PanelFamily, {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(ChartFamily, {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
}

QFont Window() { return Make(WindowFamily, 11, false); }
QFont Panel(int pixelSize, bool bold) { return Make(PanelFamily, pixelSize, bold); }
QFont Chart(int pixelSize) { return Make(ChartFamily, pixelSize, false); }

} // namespace WindowFonts
