#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QStringList>

// The condition pictures of the sample service, the tests and the benchmarks, drawn rather than
// carried: 50 x 50 with alpha, as the service's are.
namespace WeatherIcons {

// The icon codes the service uses: 01d 01n ... 50d 50n.
QStringList Codes();
// The picture of one code; a null image for an unknown code.
QImage Draw(const QString &code);
// The same picture as PNG file bytes.
QByteArray DrawPng(const QString &code);

// A half-transparent orange square of any size: the plainest picture that still has alpha, and
// one that stays small as a PNG however large it is.
QImage Square(QSize size = QSize(50, 50));
// An image as PNG file bytes.
QByteArray Png(const QImage &image);

} // namespace WeatherIcons
