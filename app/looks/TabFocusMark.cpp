/*
 * Draws a rim over the current tab on a separate child widget of the tab row. One event filter
 * serves both widgets: events of the row that can change focus, place or look lead to Update,
 * which moves, shows or hides the mark, and the mark's paint event leads to Paint. The row is the
 * parent of this object and of the mark, so Qt deletes both with it.
 */
#include "app/looks/TabFocusMark.h"

#include "app/looks/FocusColours.h"
#include "app/looks/StyleManager.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTabBar>

namespace {
constexpr int MarkWidth = 2;
}

TTabFocusMark::TTabFocusMark(QTabBar *row) : QObject(row), FRow(row), FMark(new QWidget(row))
{
    FMark->setObjectName(QStringLiteral("TabFocusMark"));
    // The mark covers the whole tab, so clicks have to pass through to the row, and without a
    // background of its own the tab stays visible inside the rim.
    FMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    FMark->setAttribute(Qt::WA_NoSystemBackground);
    FMark->hide();
    FMark->installEventFilter(this);
    FRow->installEventFilter(this);
    connect(FRow, &QTabBar::currentChanged, this, [this] { Update(); });
}

bool TTabFocusMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FMark) {
        if (event->type() == QEvent::Paint)
            Paint();
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Resize:
    case QEvent::StyleChange:
    // Added, removed or relabelled tabs can shift the current tab without changing its index.
    case QEvent::LayoutRequest:
        Update();
        break;
    default:
        break;
    }
    return false;
}

void TTabFocusMark::Update()
{
    // Under a skin the sheet draws the focused tab itself.
    const bool platformLook = TStyleManager::CurrentStyleSheet().isEmpty();
    const int current = FRow->currentIndex();
    // The current index is -1 when the row has no tabs, and there is no rectangle to mark then.
    if (!platformLook || !FRow->hasFocus() || current < 0) {
        FMark->hide();
        return;
    }
    FMark->setGeometry(FRow->tabRect(current));
    FMark->show();
    FMark->raise();
    FMark->update();
}

void TTabFocusMark::Paint()
{
    QPainter painter(FMark);
    const QColor mark = FocusColours::StandingOut(FRow->palette().color(QPalette::Highlight),
                                                  FRow->palette().color(QPalette::Button));
    // A pen is centred on its line, so a width of 2 needs an inset of 1; otherwise the outer half
    // of the rim would be clipped at the widget's edge.
    const qreal inset = MarkWidth / 2.0;
    painter.setPen(QPen(mark, MarkWidth));
    painter.drawRect(QRectF(FMark->rect()).adjusted(inset, inset, -inset, -inset));
}
