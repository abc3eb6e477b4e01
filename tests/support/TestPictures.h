#pragma once

#include "tests/support/WeatherIcons.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// PNG files for the icon tests, encoded for real.
inline QByteArray PngBytes(const QImage &image)
{
    return WeatherIcons::Png(image);
}
// A half-transparent orange square, as a condition icon would be.
inline QByteArray IconPng(QSize size = QSize(50, 50))
{
    return WeatherIcons::Png(WeatherIcons::Square(size));
}
// A tiny, well-formed PNG that claims 60000 x 60000 RGBA pixels (over 13 GiB once decoded).
QByteArray DecompressionBombPng();
