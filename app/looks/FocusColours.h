#pragma once

#include <QColor>

// The colours of the focus marks the program draws itself (not a skin's sheet).
namespace FocusColours {

// The contrast ratio of two colours as the usual rule for text and marks counts it: 1 to 21.
double Contrast(const QColor &a, const QColor &b);

// `wanted` (the look's highlight), made darker on a light background and lighter on a dark one
// until it stands 3:1 against `behind`: a focus mark that can be seen.
QColor StandingOut(const QColor &wanted, const QColor &behind);

} // namespace FocusColours
