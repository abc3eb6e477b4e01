/*
 * Takes steady pictures of the screen and measures how clearly a focus indication shows between
 * two of them. MeasureFocusMark first maps the pixels that changed, then finds the colours lying
 * beside the change, and last counts the changed pixels that stand out against those colours, so
 * each pass needs the one before. Both pictures must have the same size, because one set of
 * coordinates serves for both.
 */
#include "tests/support/FocusMark.h"

#include "tests/support/Contrast.h"
#include "tests/support/UntilPainted.h"

#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <algorithm>

QImage Settled(QScreen *screen, WId window, const QRect &place)
{
    const auto grab = [&] {
        UntilPainted();
        QGuiApplication::sync();
        return screen->grabWindow(window, place.x(), place.y(), place.width(), place.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // Grabbed until two pictures in a row are the same: the X server has drawn what was painted.
    QImage picture = grab();
    // At most 50 further grabs, 5 ms apart: a place that never comes to rest gives its last
    // picture instead of holding the test up for ever.
    for (int tries = 0; tries < 50; ++tries) {
        QTest::qWait(5);
        QImage next = grab();
        if (next == picture)
            return next;
        picture = std::move(next);
    }
    return picture;
}

TFocusMark MeasureFocusMark(const QImage &unfocused, const QImage &focused, const QSize &control, qreal scale)
{
    TFocusMark result;
    // A control of 100 by 20 at scale 2 gives (100 + 20) * 2 * 2 = 480: the line grows in length
    // and in thickness.
    result.linePixels = qsizetype((control.width() + control.height()) * scale * scale);
    const int width = focused.width(), height = focused.height();
    const auto at = [width](int x, int y) { return qsizetype(y) * width + x; };
    // A change a person sees, not the rounding of a gradient.
    const auto changedAt = [&](int x, int y) {
        const QRgb a = unfocused.pixel(x, y), b = focused.pixel(x, y);
        // The channel that differs most decides: a blue going from 200 to 170 differs by 30 and is
        // no change, to 168 by 32 and is one.
        return std::max({qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))}) >= 32;
    };
    QList<bool> changed(qsizetype(width) * height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            changed[at(x, y)] = changedAt(x, y);
    const auto commonest = [](const QHash<QRgb, int> &colours) {
        QRgb best = 0;
        // Starting below zero lets the first entry win. An empty table gives 0, and among equal
        // counts the winner depends on the hash's order.
        int count = -1;
        for (auto it = colours.cbegin(); it != colours.cend(); ++it)
            if (it.value() > count) {
                best = it.key();
                count = it.value();
            }
        return best;
    };
    // How far from a changed pixel an unchanged one still counts as beside it: 2 pixels at scale
    // 1, 3 at scale 1.5.
    const int reach = qMax(1, qRound(2 * scale));
    QHash<QRgb, int> beside;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (changed[at(x, y)])
                continue;
            bool next = false;
            for (int dy = -reach; dy <= reach && !next; ++dy)
                for (int dx = -reach; dx <= reach && !next; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    next = nx >= 0 && ny >= 0 && nx < width && ny < height && changed[at(nx, ny)];
                }
            if (next)
                ++beside[focused.pixel(x, y)];
        }
    // Nothing changed, or the whole picture did: there is no colour to compare with, and only
    // linePixels is filled in.
    if (beside.isEmpty())
        return result;
    result.surroundings = commonest(beside);
    // The other side: the next commonest colour, when it borders a fair share of the change.
    result.otherSide = result.surroundings;
    int otherCount = 0;
    for (auto it = beside.cbegin(); it != beside.cend(); ++it)
        if (it.key() != result.surroundings && it.value() > otherCount) {
            result.otherSide = it.key();
            otherCount = it.value();
        }
    // Against 400 pixels of the commonest colour, 99 of the second are too few and 100 are enough.
    // When too few, both sides are the same colour and bothSidesPixels comes out equal to
    // markPixels.
    if (otherCount * 4 < beside.value(result.surroundings))
        result.otherSide = result.surroundings;
    QHash<QRgb, int> marks;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (changed[at(x, y)] && Contrast(focused.pixel(x, y), result.surroundings) >= 3) {
                ++result.markPixels;
                ++marks[focused.pixel(x, y)];
                if (Contrast(focused.pixel(x, y), result.otherSide) >= 3)
                    ++result.bothSidesPixels;
            }
    if (!marks.isEmpty()) {
        result.mark = commonest(marks);
        result.contrast = Contrast(result.mark, result.surroundings);
    }
    return result;
}
