#include "app/looks/StyleManager.h"
#include "app/window/UMain.h"
#include "tests/faults/FaultHarness.h"
#include "tests/support/Contrast.h"

#include <QLabel>
#include <QtTest>
#include <cmath>

// The humidity, pressure and wind pictures of the current conditions page, in the real window in
// every look: line art on a transparent background, in the colour of the texts beside them, sharp
// at the window's scale.

namespace {

struct TPicture {
    const char *label;
    const char *text; // the label beside it
    // In logical pixels relative to the label's parent, as QWidget::geometry() gives it.
    QRect place;
    // Without the ending: the file test appends ".png" or "@2x.png".
    const char *resource;
};

const TPicture Pictures[] = {
    {"imgHumedad", "lblHumedad", QRect(12, 3, 32, 32), ":/pictures/humedad"},
    {"imgPresure", "lblPresure", QRect(12, 41, 32, 32), ":/pictures/presion"},
    {"imgViento", "lblViento", QRect(12, 74, 32, 32), ":/pictures/viento"},
};

// Polishing comes first because a style may set a widget's palette only then; without it a label
// not yet shown could give an outdated colour.
QColor TextColour(QLabel *label)
{
    label->ensurePolished();
    return label->palette().color(label->foregroundRole());
}

} // namespace

class TestPagePictures : public QObject {
    Q_OBJECT

private slots:
    void filesAtBothScales();
    void linesInTheTextColour_data();
    void linesInTheTextColour();
};

// Each picture at 32 x 32 and at twice that, black line art with nothing along its edges.
void TestPagePictures::filesAtBothScales()
{
    for (const TPicture &picture : Pictures) {
        for (const int scale : {1, 2}) {
            const QString file = QLatin1String(picture.resource) + (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
            // Converting a null image gives a null image, so a file that can't be loaded is still
            // caught by the next check.
            const QImage image = QImage(file).convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!image.isNull(), qPrintable(file));
            QCOMPARE(image.size(), QSize(32, 32) * scale);
            int drawn = 0, clear = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    const bool edge = x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
                    QVERIFY2(!edge || qAlpha(pixel) == 0, qPrintable(QStringLiteral("%1 at %2,%3").arg(file).arg(x).arg(y)));
                    if (qAlpha(pixel) == 0)
                        ++clear;
                    // Pixels with alpha 1 to 199 are the smoothed borders of the lines: they count
                    // neither as clear nor as drawn, and their colour is not checked.
                    if (qAlpha(pixel) >= 200) {
                        ++drawn;
                        QVERIFY2(qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0, qPrintable(file));
                    }
                }
            // At 32 x 32 there are 1024 pixels: more than 512 must be clear and more than 51
            // drawn. This rules out both a filled and an empty picture.
            QVERIFY2(clear > image.width() * image.height() / 2, qPrintable(file));
            QVERIFY2(drawn > image.width() * image.height() / 20, qPrintable(file));
        }
    }
}

void TestPagePictures::linesInTheTextColour_data()
{
    QTest::addColumn<QStringList>("looks");
    QTest::newRow("platform look") << QStringList{};
    QTest::newRow("start skin") << QStringList{"Windows10 Blue"};
    QTest::newRow("flat dark skin") << QStringList{"Windows10 Dark"};
    QTest::newRow("luminous dark skin") << QStringList{"Glow"};
    QTest::newRow("light skin") << QStringList{"Sky"};
    QTest::newRow("bevelled skin") << QStringList{"Iceberg Classico"};
    QTest::newRow("metro skin") << QStringList{"Metropolis UI Blue"};
    // The rows with two looks check that the pictures are recoloured when the look changes, not
    // just when it is first set.
    QTest::newRow("light, then dark") << QStringList{"Windows10", "Windows10 Dark"};
    QTest::newRow("dark, then the platform look") << QStringList{"Windows10 Dark", "Windows"};
}

// On the page as the screen shows it: the picture's lines in the colour of the text beside it,
// contrasting with the page, and the page itself showing through everywhere else.
void TestPagePictures::linesInTheTextColour()
{
    QFETCH(QStringList, looks);
    Faults::TFaultWindow window;
    for (const QString &look : looks) {
        window.Styles().SetStyle(look);
        QCoreApplication::processEvents();
    }
    // For the platform look the list is empty and the loop does nothing, so this is the only pass
    // over waiting events before the grab.
    QCoreApplication::processEvents();
    const QImage screen = window.Painted();
    const qreal ratio = window.Form().devicePixelRatioF();
    // The grab is in device pixels: at a ratio of 1.5, a form 400 wide must give 600 columns. The
    // coordinates below depend on this.
    QCOMPARE(screen.width(), qRound(window.Form().width() * ratio));

    for (const TPicture &picture : Pictures) {
        auto *label = window.Widget<QLabel>(picture.label);
        QCOMPARE(label->geometry(), picture.place);
        QVERIFY(label->isVisible());
        const QPixmap pixmap = label->pixmap();
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(32, 32));
        QCOMPARE(pixmap.devicePixelRatio(), ratio);

        const QColor text = TextColour(window.Widget<QLabel>(picture.text));
        QCOMPARE(TextColour(label), text);
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // Only fully opaque pixels must match exactly; premultiplied alpha can round the colour of
        // the others.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    QCOMPARE(QColor(image.pixel(x, y)), text);

        // The page beside the picture, and the picture's corners on the screen, are the same.
        const QPoint topLeft = label->mapTo(&window.Form(), QPoint(0, 0)) * ratio;
        const QSize size = label->size() * ratio;
        // Two device pixels left of the label is still page, since the label starts 12 logical
        // pixels inside its parent.
        const QRgb page = screen.pixel(topLeft - QPoint(2, 0));
        for (const QPoint corner : {topLeft, topLeft + QPoint(size.width() - 1, 0), topLeft + QPoint(0, size.height() - 1),
                                    topLeft + QPoint(size.width() - 1, size.height() - 1)})
            QCOMPARE(QColor(screen.pixel(corner)), QColor(page));
        QVERIFY2(Contrast(text, QColor(page)) >= 3,
                 qPrintable(QStringLiteral("%1 on %2").arg(text.name(), QColor(page).name())));
        int lines = 0;
        // At ratio 1 the area has 1024 pixels, so at least 52 must have exactly the text's colour;
        // smoothed pixels don't count.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (QColor(screen.pixel(topLeft + QPoint(x, y))) == text)
                    ++lines;
        QVERIFY2(lines > size.width() * size.height() / 20, qPrintable(QString::number(lines)));
    }
}

QTEST_MAIN(TestPagePictures)
#include "tst_pagepictures.moc"
