/*
 * Stateless arithmetic and key checks.
 */
#include "app/WindowRules.h"

#include <Qt>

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
    // QRect::right() is left + width - 1, hence the last 1: in a 500 px window, a control at 400,
    // 80 wide, leaves 500 - 479 - 1 = 20.
    return windowWidth - control.right() - 1;
}

int RightAnchoredLeft(int windowWidth, int rightGap, int controlWidth)
{
    return windowWidth - rightGap - controlWidth;
}
