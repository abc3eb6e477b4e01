#pragma once

#include "app/texts/ViewTexts.h"

#include <QPixmap>

// What the current conditions panel and the first page show: the texts of a reading and the
// icon drawn beside them (none when null).
struct TPanelView {
    TCurrentWeatherTexts texts;
    QPixmap icon;
    // The design's texts, which the window opens with: they stand for no reading, so the
    // temperature label gets no name of its own.
    bool design = false;

    // "lblCiudad", "19 º", "lblNuves" and "..." elsewhere, no icon.
    static TPanelView Design();

    friend bool operator==(const TPanelView &a, const TPanelView &b)
    {
        return a.design == b.design && a.texts == b.texts && a.icon.cacheKey() == b.icon.cacheKey();
    }
};
