#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// PNG files for the icon tests, encoded for real.
QByteArray PngBytes(const QImage &image);
// A half-transparent orange square, as a condition icon would be.
QByteArray IconPng(QSize size = QSize(50, 50));
// A tiny, well-formed PNG that claims 60000 x 60000 RGBA pixels (over 13 GiB once decoded).
QByteArray DecompressionBombPng();
