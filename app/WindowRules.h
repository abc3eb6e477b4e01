#pragma once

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
