#include "app/looks/FocusColours.h"

#include <algorithm>
#include <cmath>

namespace {

double Luminance(const QColor &colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

constexpr double MarkContrast = 3.0;

} // namespace

namespace FocusColours {

double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor StandingOut(const QColor &wanted, const QColor &behind)
{
    const bool darkBehind = Luminance(behind) < 0.18;
    QColor mark = wanted.toRgb();
    // Ten steps of 15 % reach black or white from any colour.
    for (int step = 0; step < 10 && Contrast(mark, behind) < MarkContrast; ++step)
        mark = darkBehind ? mark.lighter(115) : mark.darker(115);
    if (Contrast(mark, behind) < MarkContrast)
        mark = darkBehind ? QColor(Qt::white) : QColor(Qt::black);
    return mark;
}

} // namespace FocusColours
