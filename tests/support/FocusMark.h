#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWindow>

class QScreen;

// What the screen shows of `place` in `window` (0: the whole screen) once everything has been
// painted and the X server has drawn it.
QImage Settled(QScreen *screen, WId window, const QRect &place);

// How a focus indication stands out, from pictures of the same place unfocused and focused.
struct TFocusMark {
    // The pixels that focus changed and that stand 3:1 or more against the colour around the
    // change, against a line one pixel wide along the control's width and its height: a mark,
    // not a stray pixel or a tint.
    qsizetype markPixels = 0, linePixels = 0;
    // Those of the mark's pixels that also stand 3:1 or more against the second commonest colour
    // beside the change, where there is one (a rim has a colour outside it and one inside): a
    // rim in the colour of the face it lies on is no mark.
    qsizetype bothSidesPixels = 0;
    // The commonest colour of those pixels, and the commonest colour of the unchanged pixels
    // beside the change.
    QRgb mark = 0, surroundings = 0, otherSide = 0;
    double contrast = 0;
};

TFocusMark MeasureFocusMark(const QImage &unfocused, const QImage &focused, const QSize &control, qreal scale);
