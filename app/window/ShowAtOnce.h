#pragma once

class QWidget;

// Shows a hidden widget together with everything it holds, and keeps one repaint request for
// each widget that paints all of its area rather than one for every widget shown.
//
// Qt asks for a repaint of each widget as it shows it. A widget that does not paint all of its
// area (a label without a background of its own) is painted anyway whenever the widget under it
// is, so its own request only makes Qt merge one more region. Shown at once, a list of 16 hour
// frames with their labels thus takes 33 requests (the list, its frames and their lines) instead
// of 145.
void ShowAtOnce(QWidget &holder);

// Whether Qt paints the widget only together with the widget under it: it fills no background
// of its own, promises no opaque painting, has no window of its own and no effect.
bool PaintsWithWidgetUnder(const QWidget &widget);
