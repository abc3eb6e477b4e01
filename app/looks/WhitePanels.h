#pragma once

#include <QString>

// The panel and the chart are white with dark text in every skin: the style sheets of their own
// that outrank the skin's.

// The current conditions panel `pnlDatos`: black text, the minimum in blue, the maximum in red.
QString PanelStyleSheet();
// The chart's panel `Panel1` and its view `Chart1`.
QString ChartPanelStyleSheet();
