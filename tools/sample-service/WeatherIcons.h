#pragma once

#include <QByteArray>
#include <QImage>
#include <QStringList>

// The condition pictures of the sample service, drawn rather than carried: 50x50 with alpha.
namespace WeatherIcons {

// The icon codes the service uses: 01d 01n ... 50d 50n.
QStringList Codes();
// The picture of one code; a null image for an unknown code.
QImage Draw(const QString &code);
// The same picture as PNG file bytes.
QByteArray DrawPng(const QString &code);

} // namespace WeatherIcons
