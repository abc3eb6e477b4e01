/*
 * Builds the placeholder panel, setting design so that operator== tells it from a reading with the
 * same texts; hasData stays false and the icon null.
 */
#include "app/views/PanelView.h"

TPanelView TPanelView::Design()
{
    TPanelView panel;
    panel.design = true;
    const QString unknown = QStringLiteral("...");
    panel.texts.city = QStringLiteral("lblCiudad");
    panel.texts.temperature = QStringLiteral("19 \u00BA");
    panel.texts.minimum = unknown;
    panel.texts.maximum = unknown;
    panel.texts.description = QStringLiteral("lblNuves");
    panel.texts.humidity = unknown;
    panel.texts.pressure = unknown;
    panel.texts.wind = unknown;
    return panel;
}
