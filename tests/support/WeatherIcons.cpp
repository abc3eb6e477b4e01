/*
 * Draws small weather pictures with QPainter and encodes images as PNG. Draw splits a code into a
 * group and a day or night letter, then layers the shapes of that group from back to front on a
 * transparent square. The shape helpers set their own pen, and a brush where they fill, so they
 * can be called in any order without carrying colours over. Coordinates are pixels of the 50 by 50
 * picture, with y growing downwards.
 */
#include "tests/support/WeatherIcons.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

constexpr int IconSize = 50;

// The fill runs from top to bottom of the cloud's box; the outline keeps a white cloud visible on
// a white ground.
struct TCloudTone {
    QColor top;
    QColor bottom;
    QColor outline;
};

const TCloudTone LightCloud{QColor(0xFF, 0xFF, 0xFF), QColor(0xD8, 0xDE, 0xE6), QColor(0x8E, 0x99, 0xA6)};
const TCloudTone GreyCloud{QColor(0xC3, 0xCA, 0xD3), QColor(0x9A, 0xA4, 0xB0), QColor(0x6E, 0x78, 0x85)};
const TCloudTone DarkCloud{QColor(0x8A, 0x94, 0xA1), QColor(0x5C, 0x65, 0x72), QColor(0x42, 0x49, 0x54)};

void DrawSun(QPainter &painter, QPointF centre, qreal radius, bool withRays = true)
{
    if (withRays) {
        painter.setPen(QPen(QColor(0xF5, 0xA6, 0x23), radius * 0.28, Qt::SolidLine, Qt::RoundCap));
        // Eight rays, 45 degrees apart, run from 1.35 to 1.8 radii. For radius 10.5 at (25, 25)
        // they reach 18.9 from the centre, or about 20.4 with the round cap, and so stay inside
        // the picture.
        for (int ray = 0; ray < 8; ++ray) {
            const qreal angle = ray * M_PI / 4;
            const QPointF direction(qCos(angle), qSin(angle));
            painter.drawLine(centre + direction * (radius * 1.35), centre + direction * (radius * 1.8));
        }
    }
    // The light is centred up and to the left of the disc's middle; beyond 1.3 radii the gradient
    // goes on with its last colour.
    QRadialGradient glow(centre - QPointF(radius, radius) * 0.3, radius * 1.3);
    glow.setColorAt(0, QColor(0xFF, 0xEB, 0x7A));
    glow.setColorAt(1, QColor(0xF9, 0xA8, 0x25));
    painter.setPen(QPen(QColor(0xE0, 0x8A, 0x10), 1.0));
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius, radius);
}

void DrawMoon(QPainter &painter, QPointF centre, qreal radius)
{
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    QPainterPath bite;
    // The second circle lies up and to the right, so taking it away leaves a crescent that is
    // thickest at the lower left.
    bite.addEllipse(centre + QPointF(radius * 0.55, -radius * 0.35), radius * 0.9, radius * 0.9);
    QLinearGradient light(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    light.setColorAt(0, QColor(0xFF, 0xF7, 0xD1));
    light.setColorAt(1, QColor(0xE9, 0xCF, 0x6B));
    painter.setPen(QPen(QColor(0xB8, 0x9B, 0x3A), 1.0));
    painter.setBrush(light);
    painter.drawPath(disc.subtracted(bite));
}

// A cloud filling `box`, drawn from circles on a 40 by 24 grid.
void DrawCloud(QPainter &painter, const QRectF &box, const TCloudTone &tone)
{
    QPainterPath unit;
    // The parts overlap; with the default odd-even rule some overlaps would become holes.
    unit.setFillRule(Qt::WindingFill);
    unit.addEllipse(QPointF(12, 15), 8, 8);
    unit.addEllipse(QPointF(22, 10.5), 10, 10);
    unit.addEllipse(QPointF(31, 15.5), 7.5, 7.5);
    unit.addRoundedRect(QRectF(4, 13, 33.5, 10.5), 5.25, 5.25);
    // Points are scaled first and moved second, the reverse of the calls. For the box (5, 11, 40,
    // 26) the grid point (22, 10.5) is scaled to (22, 11.375) and lands on (27, 22.375).
    QTransform toBox;
    toBox.translate(box.left(), box.top());
    toBox.scale(box.width() / 40.0, box.height() / 24.0);
    // Merging the parts leaves one outer contour, so the pen does not draw the circles' edges
    // inside the cloud.
    const QPainterPath cloud = toBox.map(unit.simplified());

    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, tone.top);
    shade.setColorAt(1, tone.bottom);
    painter.setPen(QPen(tone.outline, 1.2));
    painter.setBrush(shade);
    painter.drawPath(cloud);
}

// Each point is the top of a drop, which falls 6 down and 2.5 to the left: (15, 34) ends at (12.5,
// 40).
void DrawRain(QPainter &painter, const QList<QPointF> &drops)
{
    painter.setPen(QPen(QColor(0x2F, 0x80, 0xED), 2.4, Qt::SolidLine, Qt::RoundCap));
    for (const QPointF &top : drops)
        painter.drawLine(top, top + QPointF(-2.5, 6));
}

void DrawBolt(QPainter &painter)
{
    const QPolygonF bolt({{27, 24}, {19, 36}, {25, 36}, {21, 47}, {33, 32}, {27, 32}, {32, 24}});
    painter.setPen(QPen(QColor(0xD9, 0x8A, 0x00), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(0xFF, 0xD5, 0x1F));
    painter.drawPolygon(bolt);
}

void DrawSnowflake(QPainter &painter, QPointF centre, qreal radius)
{
    painter.setPen(QPen(QColor(0x4A, 0x90, 0xD9), 1.8, Qt::SolidLine, Qt::RoundCap));
    // Three lines through the centre, at 90, 150 and 210 degrees, give six arms.
    for (int arm = 0; arm < 3; ++arm) {
        const qreal angle = M_PI / 2 + arm * M_PI / 3;
        const QPointF direction(qCos(angle) * radius, qSin(angle) * radius);
        painter.drawLine(centre - direction, centre + direction);
    }
}

void DrawMist(QPainter &painter)
{
    painter.setPen(QPen(QColor(0x8C, 0x97, 0xA4), 3.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 14), QPointF(36, 14));
    painter.drawLine(QPointF(6, 21), QPointF(42, 21));
    painter.drawLine(QPointF(12, 28), QPointF(44, 28));
    painter.drawLine(QPointF(6, 35), QPointF(34, 35));
    painter.drawLine(QPointF(14, 42), QPointF(38, 42));
}

// Sun by day, moon by night, behind a cloud.
void DrawSky(QPainter &painter, bool night, QPointF centre, qreal radius)
{
    // The moon gets a larger radius, as the bite takes away much of its disc: 10.5 becomes 14.175.
    if (night)
        DrawMoon(painter, centre, radius * 1.35);
    else
        DrawSun(painter, centre, radius);
}

} // namespace

namespace WeatherIcons {

QStringList Codes()
{
    QStringList codes;
    for (const char *group : {"01", "02", "03", "04", "09", "10", "11", "13", "50"})
        codes << QString::fromLatin1(group) + 'd' << QString::fromLatin1(group) + 'n';
    return codes;
}

QImage Draw(const QString &code)
{
    // The match is exact, so "10x" or "1d" ends here, and the branches below only see the listed
    // groups.
    if (!Codes().contains(code))
        return {};
    const QString group = code.left(2);
    // Only the groups 01, 02 and 10 use this; the others look the same by day and by night.
    const bool night = code.endsWith('n');

    // Premultiplied alpha suits QPainter's blending; the result is converted to plain ARGB at the
    // end.
    QImage image(IconSize, IconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    if (group == "01") {
        DrawSky(painter, night, QPointF(25, 25), 10.5);
    } else if (group == "02") {
        DrawSky(painter, night, QPointF(18, 18), 8);
        DrawCloud(painter, QRectF(13, 22, 33, 20), LightCloud);
    } else if (group == "03") {
        DrawCloud(painter, QRectF(5, 11, 40, 26), LightCloud);
    } else if (group == "04") {
        // The dark cloud comes first, so that the grey one covers its lower left part.
        DrawCloud(painter, QRectF(14, 6, 32, 20), DarkCloud);
        DrawCloud(painter, QRectF(3, 16, 38, 24), GreyCloud);
    } else if (group == "09") {
        DrawCloud(painter, QRectF(4, 4, 42, 26), GreyCloud);
        DrawRain(painter, {{15, 34}, {23, 38}, {31, 34}, {39, 38}});
    } else if (group == "10") {
        DrawSky(painter, night, QPointF(17, 14), 7);
        DrawCloud(painter, QRectF(9, 13, 37, 23), LightCloud);
        DrawRain(painter, {{19, 39}, {27, 41}, {35, 39}});
    } else if (group == "11") {
        DrawCloud(painter, QRectF(4, 3, 42, 26), DarkCloud);
        DrawRain(painter, {{14, 34}, {40, 34}});
        DrawBolt(painter);
    } else if (group == "13") {
        DrawCloud(painter, QRectF(4, 3, 42, 26), LightCloud);
        DrawSnowflake(painter, QPointF(15, 38), 4.5);
        DrawSnowflake(painter, QPointF(26, 43), 4.5);
        DrawSnowflake(painter, QPointF(37, 37), 4.5);
    } else {
        // Only "50" is left here, as Codes() holds no other group.
        DrawMist(painter);
    }
    // The painter must let go of the image before its pixels are converted.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray DrawPng(const QString &code)
{
    const QImage image = Draw(code);
    // An unknown code gives empty bytes, without an attempt to encode a null image.
    return image.isNull() ? QByteArray() : Png(image);
}

QImage Square(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(255, 160, 0, 200));
    return image;
}

QByteArray Png(const QImage &image)
{
    QByteArray png;
    // The buffer writes straight into png, which is declared first and so outlives it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace WeatherIcons
