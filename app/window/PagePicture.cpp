/*
 * Tints a picture file with its label's text colour and sets it as the label's pixmap. The
 * constructor draws it first; later the label's palette, style and show events lead back to Show.
 * Show redraws only when the colour or pixel ratio has changed.
 */
#include "app/window/PagePicture.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>

TPagePicture::TPagePicture(QLabel *label, const QString &resource)
    : QObject(label), FLabel(label), FResource(resource)
{
    label->installEventFilter(this);
    Show();
}

QPixmap TPagePicture::Drawn(const QString &resource, const QColor &colour, qreal ratio)
{
    const int fileScale = ratio > 1 ? 2 : 1;
    QImage art(resource + (fileScale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png")));
    if (art.isNull())
        return {};
    // The reader gives the @2x file a ratio of 2 of its own; drawn below pixel for pixel.
    art.setDevicePixelRatio(1);
    // Between the two files' scales the larger one is brought down to the screen's pixels.
    const QSize devicePixels = (QSizeF(art.size() / fileScale) * ratio).toSize();
    // At ratio 1.5 a 64-pixel @2x file gives 64 / 2 * 1.5 = 48 device pixels and is scaled down.
    if (art.size() != devicePixels)
        art = art.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QImage drawn(art.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(colour);
    QPainter painter(&drawn);
    // Keeps the fill only where the art is opaque: its alpha shapes the result, its own colour is
    // dropped.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, art);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(std::move(drawn));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

bool TPagePicture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FLabel
        && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::Show))
        Show();
    return QObject::eventFilter(watched, event);
}

void TPagePicture::Show()
{
    const QColor colour = FLabel->palette().color(FLabel->foregroundRole());
    const qreal ratio = FLabel->devicePixelRatioF();
    // The ratio starts at 0, which no screen has, so the constructor's call gets past this test.
    if (colour == FShownColour && ratio == FShownRatio)
        return;
    FShownColour = colour;
    FShownRatio = ratio;
    FLabel->setPixmap(Drawn(FResource, colour, ratio));
    FLabel->adjustSize();
}
