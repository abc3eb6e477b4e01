/*
 * Writes prepared texts into the labels of the panel and of an hour frame, and shows or clears an
 * icon. Both text functions send each text through the fitter, give the one-line texts only the
 * width left before the temperature, and renew the accessible names after the labels they describe
 * have been filled.
 */
#include "app/window/ViewDrawing.h"

#include "app/access/AccessibleNames.h"
#include "app/hours/FrameHoras.h"
#include "app/window/LabelFitter.h"

#include <QLabel>
#include <QPixmap>

namespace {
// Room left between a name or description and the temperature to its right.
constexpr int GapBeforeTemperature = 8;
} // namespace

void DrawPanelTexts(TLabelFitter &fitter, const TPanelLabels &labels, const TCurrentWeatherTexts &texts, bool design)
{
    // A name or description runs up to the temperature at most.
    const int textsEnd = labels.temperature->x() - GapBeforeTemperature;
    // For example, with the temperature at x 392 and the city at x 16, the name may take 392 - 8 -
    // 16 = 368 pixels.
    fitter.SetOneLineText(labels.city, texts.city, textsEnd - labels.city->x());
    fitter.SetText(labels.temperature, texts.temperature);
    // The empty name removes one set by an earlier drawing, so no old temperature is read out
    // beside the design's texts.
    if (design)
        labels.temperature->setAccessibleName(QString());
    else
        AccessibleNames::NameTemperature(labels.temperature, texts.hasData);
    fitter.SetText(labels.minimum, texts.minimum);
    fitter.SetText(labels.maximum, texts.maximum);
    AccessibleNames::NameTemperatureRange(labels.minimum, labels.maximum, texts.hasData);
    fitter.SetOneLineText(labels.description, texts.description, textsEnd - labels.description->x());
    fitter.SetText(labels.humidity, texts.humidity);
    fitter.SetText(labels.pressure, texts.pressure);
    fitter.SetText(labels.wind, texts.wind);
}

void DrawHourFrameTexts(TLabelFitter &fitter, TfrHoras *frame, const THourTexts &texts)
{
    fitter.SetOneLineText(frame->lblNuves, texts.description,
                          frame->lblTemp->x() - GapBeforeTemperature - frame->lblNuves->x());
    fitter.SetText(frame->lblTemp, texts.temperature);
    AccessibleNames::NameTemperature(frame->lblTemp, texts.hasData);
    fitter.SetText(frame->lblTempMin, texts.minimum);
    fitter.SetText(frame->lblTempMax, texts.maximum);
    AccessibleNames::NameTemperatureRange(frame->lblTempMin, frame->lblTempMax, texts.hasData);
    fitter.SetText(frame->lblDia, texts.day);
    fitter.SetText(frame->lblHora, texts.hour);
}

void DrawIcon(QLabel *image, const QPixmap &icon)
{
    // The early return skips the resizing, which is done only for a real picture.
    if (icon.isNull()) {
        image->clear();
        return;
    }
    image->setPixmap(icon);
    image->adjustSize();
}
