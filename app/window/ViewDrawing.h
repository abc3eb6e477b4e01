#pragma once

#include "app/texts/ViewTexts.h"

class QLabel;
class QPixmap;
class TfrHoras;
class TLabelFitter;

// The texts of the views' values written into their labels, each label sized to its text by
// `fitter`, and the names that follow them.

// The panel's labels and the sentences of the first page.
struct TPanelLabels {
    QLabel *city, *temperature, *minimum, *maximum, *description, *humidity, *pressure, *wind;
};
// `design`: the design's texts, which name no temperature.
void DrawPanelTexts(TLabelFitter &fitter, const TPanelLabels &labels, const TCurrentWeatherTexts &texts, bool design);

// The texts of one hour frame; its icon and its own name are the caller's.
void DrawHourFrameTexts(TLabelFitter &fitter, TfrHoras *frame, const THourTexts &texts);

// A decoded picture in its size, or no picture when it is null.
void DrawIcon(QLabel *image, const QPixmap &icon);
