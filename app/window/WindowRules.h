#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// The rules the window's events and layout follow, as plain functions.

// The pages of pcResult, by index.
enum TResultPage {
    PageCurrentWeather = 0,
    PageHours = 1,
    PageAnswer = 2,
    PageCities = 3
};

// Enter from the main keyboard or the keypad; the modifiers held do not matter.
bool IsEnterKey(int key);

// The user's bringing a page to the front fetches the next hours when it is the hours page.
bool PageChangeRunsNextHours(int page);

// The result pages lie along the bottom edge of a window of that size: full width, fixed height.
constexpr int ResultPagesHeight = 343;
QRect ResultPagesGeometry(QSize window);

// The pixels between a control's right edge and the right edge of a window that wide.
int RightGap(int windowWidth, const QRect &control);
// The left edge of a control anchored "top, right", which keeps `rightGap` pixels between its
// right edge and the window's.
int RightAnchoredLeft(int windowWidth, int rightGap, int controlWidth);

// The smallest size the window may take on a screen whose free area (without panels and docks) is
// `available`, with the window manager's frame around it: its designed size, as far as that
// leaves the frame on the screen.
QSize FittedMinimumSize(QSize designed, QSize available, QMargins frame);

// What shows of a window whose controls are laid out for `designed` when it is `window` large:
// the scroll bars it needs along its bottom and right edges (each `barExtent` thick), the place
// left for the controls, and the size they are laid out for (the place, at least the designed
// size). At the designed size and above there are no scroll bars.
struct TScrolledView {
    bool horizontalBar = false;
    bool verticalBar = false;
    QSize viewport;
    QSize content;
};
TScrolledView ScrolledView(QSize window, QSize designed, int barExtent);

// How far to scroll a view `viewport` large, scrolled by `offset`, so that `target` (in the
// scrolled content's coordinates) is in sight, moving as little as possible; a target larger
// than the view shows its top left corner.
QPoint OffsetShowing(const QRect &target, QSize viewport, QPoint offset);
