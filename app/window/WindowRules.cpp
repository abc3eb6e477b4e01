/*
 * Works out key, page and geometry decisions from plain values, without touching a widget or
 * keeping state, so each result depends on the arguments alone. The two right-edge functions are a
 * pair: one measures a gap, the other places a control by it.
 */
#include "app/window/WindowRules.h"

#include <Qt>
#include <QtGlobal>

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool PageChangeRunsNextHours(int page)
{
    return page == PageHours;
}

QRect ResultPagesGeometry(QSize window)
{
    return QRect(0, window.height() - ResultPagesHeight, window.width(), ResultPagesHeight);
}

int RightGap(int windowWidth, const QRect &control)
{
    // QRect::right() is x + width - 1, hence the extra 1: x 500 and width 30 in a 546 window give
    // 546 - 529 - 1 = 16.
    return windowWidth - control.right() - 1;
}

int RightAnchoredLeft(int windowWidth, int rightGap, int controlWidth)
{
    return windowWidth - rightGap - controlWidth;
}

QSize FittedMinimumSize(QSize designed, QSize available, QMargins frame)
{
    const QSize room(available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom());
    return designed.boundedTo(room).expandedTo(QSize(1, 1));
}

TScrolledView ScrolledView(QSize window, QSize designed, int barExtent)
{
    TScrolledView view;
    // A bar along one edge takes room from the other direction, which may then need its own.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass matters when only the height is short: a 546x600 window for a 546x671
        // design with 16 pixel bars first gets the vertical bar, then 530 < 546 adds the
        // horizontal one.
        view.horizontalBar = window.width() - (view.verticalBar ? barExtent : 0) < designed.width();
        view.verticalBar = window.height() - (view.horizontalBar ? barExtent : 0) < designed.height();
    }
    view.viewport = QSize(qMax(0, window.width() - (view.verticalBar ? barExtent : 0)),
                          qMax(0, window.height() - (view.horizontalBar ? barExtent : 0)));
    view.content = view.viewport.expandedTo(designed);
    return view;
}

namespace {

int AxisOffsetShowing(int start, int length, int viewLength, int offset)
{
    if (length >= viewLength || start < offset)
        return start;
    // Only the far end sticks out here, so it is brought exactly to the view's edge.
    if (start + length > offset + viewLength)
        return start + length - viewLength;
    return offset;
}

} // namespace

QPoint OffsetShowing(const QRect &target, QSize viewport, QPoint offset)
{
    return {AxisOffsetShowing(target.x(), target.width(), viewport.width(), offset.x()),
            AxisOffsetShowing(target.y(), target.height(), viewport.height(), offset.y())};
}
