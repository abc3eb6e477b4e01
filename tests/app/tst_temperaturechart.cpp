#include "app/looks/StyleManager.h"
#include "app/window/UMain.h"
#include "tests/faults/FaultHarness.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsTextItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineSeries>
#include <QRegularExpression>
#include <QValueAxis>
#include <QtTest>
#include <cmath>

// The temperature chart of the real window as it reaches the screen: what the window's backing
// store holds after each forecast, read back pixel by pixel, and the texts of the axis labels.

namespace {

using TForecasts = QList<QList<double>>;

// A forecast of the recorded answer's steps with the given temperatures, one step for each.
QByteArray ForecastOf(const QList<double> &temperatures)
{
    return Changed(Faults::ForecastAnswer(), Steps(int(temperatures.size()), [&](int i, QJsonObject &step) {
                       Inner(QStringLiteral("main"), Set(QStringLiteral("temp"), temperatures[i]))(step);
                   }));
}

// Lets the chart lay itself out and the window paint what changed.
void Settle()
{
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
}

void ShowForecast(Faults::TFaultWindow &window, const QByteArray &answer)
{
    window.Server().Route("/data/2.5/forecast", TScriptedResponse::Json(answer));
    window.Click("btnProxHoras");
    Settle();
    QCOMPARE(window.Boxes(), QStringList());
}

// The distance from `p` to the segment from `a` to `b`.
double DistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    const double t = lengthSquared > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

double Distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Covered by the series' colour (0, 128, 255) to about half or more, over white or a grid line.
bool IsSeriesColoured(QRgb pixel)
{
    return qRed(pixel) <= 140 && qBlue(pixel) >= 200 && qBlue(pixel) - qRed(pixel) >= 100;
}

bool IsNear(QRgb pixel, const QColor &colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
           && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

QString Describe(QRgb pixel)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// The chart as the screen shows it: the window's pixels, and where the chart's points lie in
// them, in the window's coordinates.
class TChartOnScreen {
public:
    explicit TChartOnScreen(Faults::TFaultWindow &window)
        : FWindow(window.Form()),
          FView(window.Widget<QChartView>("Chart1")),
          FSeries(TemperatureSeries(window.Form())),
          FAxis(TemperatureAxis(window.Form()))
    {
        FImage = window.Painted();
        FRatio = double(FImage.width()) / FWindow.width();
    }

    QChart *Chart() const { return FView->chart(); }
    // Device pixels per pixel: the window's scale when the whole window was read.
    double Ratio() const { return FRatio; }

    // A point of the chart's own coordinates in the window's.
    QPointF FromChart(QPointF chartPoint) const
    {
        const QPointF inViewport = FView->viewportTransform().map(Chart()->mapToScene(chartPoint));
        return inViewport + QPointF(FView->viewport()->mapTo(&FWindow, QPoint(0, 0)));
    }

    QList<QPointF> Points() const
    {
        QList<QPointF> points;
        for (const QPointF &point : FSeries->points())
            points.append(FromChart(Chart()->mapToPosition(point, FSeries)));
        return points;
    }

    // The ticks of the temperature axis, from the top down, and the window row each stands on.
    QList<QPair<double, double>> Ticks() const
    {
        const QRectF plot = Chart()->plotArea();
        const double step = FAxis->tickInterval();
        QList<QPair<double, double>> ticks;
        for (double k = std::floor(FAxis->max() / step); k * step >= FAxis->min(); --k) {
            const double y = plot.bottom() - (k * step - FAxis->min()) / (FAxis->max() - FAxis->min()) * plot.height();
            ticks.append({k * step, FromChart(QPointF(plot.left(), y)).y()});
        }
        return ticks;
    }

    // The pixels whose centres lie within `radius` of `centre`, with their centres.
    template <class F>
    void ForPixelsAround(QPointF centre, double radius, F &&visit) const
    {
        const int fromX = int(std::floor((centre.x() - radius) * FRatio));
        const int toX = int(std::ceil((centre.x() + radius) * FRatio));
        const int fromY = int(std::floor((centre.y() - radius) * FRatio));
        const int toY = int(std::ceil((centre.y() + radius) * FRatio));
        for (int y = fromY; y <= toY; ++y)
            for (int x = fromX; x <= toX; ++x) {
                const QPointF pixelCentre((x + 0.5) / FRatio, (y + 0.5) / FRatio);
                if (Distance(pixelCentre, centre) <= radius && FImage.valid(x, y))
                    visit(pixelCentre, FImage.pixel(x, y));
            }
    }

    // The chart view's part of the window.
    QImage ViewPixels() const
    {
        const QRect view(FView->mapTo(&FWindow, QPoint(0, 0)), FView->size());
        return FImage.copy(QRect(view.topLeft() * FRatio, view.size() * FRatio));
    }

    QRgb PixelAt(QPointF windowPoint) const
    {
        return FImage.pixel(int(std::floor(windowPoint.x() * FRatio)), int(std::floor(windowPoint.y() * FRatio)));
    }

private:
    TForm1 &FWindow;
    QChartView *FView;
    QLineSeries *FSeries;
    QValueAxis *FAxis;
    QImage FImage;
    double FRatio = 1;
};

double DistanceToLine(QPointF p, const QList<QPointF> &points)
{
    double nearest = points.size() == 1 ? Distance(p, points.first()) : std::numeric_limits<double>::infinity();
    for (qsizetype i = 1; i < points.size(); ++i)
        nearest = std::min(nearest, DistanceToSegment(p, points[i - 1], points[i]));
    return nearest;
}

double DistanceToNearest(QPointF p, const QList<QPointF> &points, qsizetype except = -1)
{
    double nearest = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < points.size(); ++i)
        if (i != except)
            nearest = std::min(nearest, Distance(p, points[i]));
    return nearest;
}

// Every marker a whole disc 7 pixels across (at the window's scale): its inside covered, nothing
// of the series' colour in a ring around it away from the line and the other markers. The old
// points' places, where neither the new line nor a new marker passes, hold no series colour.
QStringList MarkerFaults(const TChartOnScreen &chart, const QList<QPointF> &oldPoints)
{
    QStringList faults;
    const QList<QPointF> points = chart.Points();
    for (qsizetype i = 0; i < points.size(); ++i) {
        int uncovered = 0, outside = 0;
        chart.ForPixelsAround(points[i], 8, [&](QPointF centre, QRgb pixel) {
            const double distance = Distance(centre, points[i]);
            if (distance <= 3 && !IsSeriesColoured(pixel))
                ++uncovered;
            if (distance >= 5 && DistanceToLine(centre, points) > 2.5 && DistanceToNearest(centre, points, i) > 5
                && IsSeriesColoured(pixel))
                ++outside;
        });
        if (uncovered > 0 || outside > 0)
            faults.append(QStringLiteral("marker %1: %2 pixels inside left uncovered, %3 pixels coloured outside")
                              .arg(i)
                              .arg(uncovered)
                              .arg(outside));
    }
    for (qsizetype i = 0; i < oldPoints.size(); ++i) {
        int left = 0;
        chart.ForPixelsAround(oldPoints[i], 3, [&](QPointF centre, QRgb pixel) {
            if (DistanceToLine(centre, points) > 2.5 && DistanceToNearest(centre, points) > 5 && IsSeriesColoured(pixel))
                ++left;
        });
        if (left > 0)
            faults.append(QStringLiteral("old marker %1: %2 pixels left").arg(i).arg(left));
    }
    return faults;
}

// The visible labels of the temperature axis, from the top down.
QList<QGraphicsTextItem *> AxisLabels(QChart *chart)
{
    QList<QGraphicsTextItem *> labels;
    for (QGraphicsItem *item : chart->scene()->items()) {
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (text && text->isVisible() && !text->toPlainText().isEmpty() && text->toPlainText() != chart->title())
            labels.append(text);
    }
    std::sort(labels.begin(), labels.end(), [](QGraphicsTextItem *a, QGraphicsTextItem *b) {
        return a->sceneBoundingRect().top() < b->sceneBoundingRect().top();
    });
    return labels;
}

QList<double> Reversed(QList<double> values)
{
    std::reverse(values.begin(), values.end());
    return values;
}

const QList<double> MaxFirstMinLast{30, 22, 18, 20, 24, 20, 16, 14, 15, 17, 19, 18, 16, 13, 12, 10};
const QList<double> MinFirstMaxMiddle{10, 14, 16, 18, 20, 22, 24, 26, 30, 26, 24, 22, 20, 18, 16, 14};
const QList<double> MinMiddleMaxLast{20, 18, 16, 14, 12, 10, 6, 4, 6, 8, 10, 12, 14, 16, 18, 22};

} // namespace

class TestTemperatureChart : public QObject {
    Q_OBJECT

private slots:
    void everyTickReadsItsTemperature_data();
    void everyTickReadsItsTemperature();
    void markersAreWholeDiscs_data();
    void markersAreWholeDiscs();
    void axisTicksAndGridColours_data();
    void axisTicksAndGridColours();
};

void TestTemperatureChart::everyTickReadsItsTemperature_data()
{
    QTest::addColumn<TForecasts>("forecasts");
    QTest::newRow("at start") << TForecasts{};
    QTest::newRow("1 to 9") << TForecasts{{1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2}};
    QTest::newRow("-5 to -1") << TForecasts{{-5, -4, -3, -2, -1, -2, -3, -4, -5, -4, -3, -2, -1, -2, -3, -4}};
    QTest::newRow("10 to 29") << TForecasts{{10, 12, 15, 18, 21, 24, 27, 29, 28, 25, 22, 19, 16, 13, 11, 10}};
    QTest::newRow("0 to 0") << TForecasts{QList<double>(16, 0.0)};
    QTest::newRow("a single point") << TForecasts{{21.4}};
    QTest::newRow("-40 to -25") << TForecasts{{-40, -38, -35, -31, -28, -25, -27, -30, -33, -36, -39, -40, -37, -34, -31, -28}};
    QTest::newRow("hundreds") << TForecasts{{-150, 420, 0, 100}};
    QTest::newRow("beyond any weather") << TForecasts{{-1e7, 25}, {-1e300, 1e300, 3}};
    QTest::newRow("wide labels, then narrow") << TForecasts{{-150, 420, 0, 100}, {1, 9, 5}};
    QTest::newRow("many ticks, then few") << TForecasts{{-5, -1, -3}, {0, 100}};
}

// Every tick of the temperature axis has its label, whole: the value as a whole number and
// " ºC", clear of the other labels and inside the chart.
void TestTemperatureChart::everyTickReadsItsTemperature()
{
    QFETCH(TForecasts, forecasts);
    Faults::TFaultWindow window;
    Settle();
    const QRegularExpression format(QStringLiteral("^-?\\d+ \u00BAC$"));
    for (qsizetype round = 0; round <= forecasts.size(); ++round) {
        if (round > 0)
            ShowForecast(window, ForecastOf(forecasts[round - 1]));
        const TChartOnScreen chart(window);
        QCOMPARE(chart.Ratio(), window.Form().devicePixelRatioF());
        const QList<QPair<double, double>> ticks = chart.Ticks();
        const QList<QGraphicsTextItem *> labels = AxisLabels(chart.Chart());
        QStringList texts;
        for (QGraphicsTextItem *label : labels)
            texts.append(label->toPlainText());
        QStringList expected;
        for (const auto &[value, row] : ticks)
            expected.append(QStringLiteral("%1 \u00BAC").arg(value, 0, 'f', 0));
        for (const QString &text : std::as_const(texts))
            QVERIFY2(format.match(text).hasMatch(), qPrintable(text));
        QVERIFY2(ticks.size() >= 2, qPrintable(texts.join(u'|')));
        QCOMPARE(texts, expected);

        const QRectF chartArea = chart.Chart()->rect();
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const QRectF box = labels[i]->sceneBoundingRect();
            QVERIFY2(chartArea.contains(box), qPrintable(texts[i]));
            QVERIFY2(box.right() <= chart.Chart()->plotArea().left(), qPrintable(texts[i]));
            if (i > 0)
                QVERIFY2(labels[i - 1]->sceneBoundingRect().bottom() <= box.top() + 0.5,
                         qPrintable(texts[i - 1] + QStringLiteral(" overlaps ") + texts[i]));
        }
    }
}

void TestTemperatureChart::markersAreWholeDiscs_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<TForecasts>("forecasts");
    QTest::newRow("highest first, lowest last, then lowest first, highest in the middle")
        << QStringLiteral("Windows10 Blue") << TForecasts{MaxFirstMinLast, MinFirstMaxMiddle};
    QTest::newRow("lowest first, highest in the middle, then lowest in the middle, highest last")
        << QStringLiteral("Windows10 Dark") << TForecasts{MinFirstMaxMiddle, MinMiddleMaxLast};
    QTest::newRow("lowest in the middle, highest last, then highest first")
        << QStringLiteral("Windows") << TForecasts{MinMiddleMaxLast, MaxFirstMinLast};
    QTest::newRow("highest first, lowest last, then the other way round: the same axis")
        << QStringLiteral("Windows10 Blue") << TForecasts{MaxFirstMinLast, Reversed(MaxFirstMinLast)};
    QTest::newRow("sixteen steps, then three") << QStringLiteral("Glow") << TForecasts{MaxFirstMinLast, {15, 16, 15}};
    QTest::newRow("a flat line, then a steep one")
        << QStringLiteral("Sky") << TForecasts{QList<double>(16, 12.0), {-8, 30, -8, 30, -8}};
}

// The markers are whole from the first forecast on, at the plot area's edges too, and a new
// forecast leaves nothing of the old markers behind.
void TestTemperatureChart::markersAreWholeDiscs()
{
    QFETCH(QString, look);
    QFETCH(TForecasts, forecasts);
    Faults::TFaultWindow window;
    window.Styles().SetStyle(look);
    Settle();
    QList<QPointF> oldPoints;
    for (const QList<double> &temperatures : forecasts) {
        ShowForecast(window, ForecastOf(temperatures));
        const TChartOnScreen chart(window);
        QCOMPARE(chart.Ratio(), window.Form().devicePixelRatioF());
        QCOMPARE(chart.Points().size(), temperatures.size());
        const QStringList faults = MarkerFaults(chart, oldPoints);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // The chart painted whole, not only where the line went: the same as painting it anew.
        window.Widget<QChartView>("Chart1")->viewport()->repaint();
        const TChartOnScreen repainted(window);
        QCOMPARE(repainted.ViewPixels(), chart.ViewPixels());
        oldPoints = chart.Points();
    }
}

void TestTemperatureChart::axisTicksAndGridColours_data()
{
    QTest::addColumn<QString>("look");
    QTest::newRow("start skin") << QStringLiteral("Windows10 Blue");
    QTest::newRow("dark skin") << QStringLiteral("Windows10 Dark");
    QTest::newRow("platform look") << QStringLiteral("Windows");
}

// The axis line in RGB (64, 64, 64); the tick marks beside it and the grid lines across the
// plot area in RGB (169, 169, 169), each sharp.
void TestTemperatureChart::axisTicksAndGridColours()
{
    QFETCH(QString, look);
    Faults::TFaultWindow window;
    window.Styles().SetStyle(look);
    Settle();
    ShowForecast(window, ForecastOf(MaxFirstMinLast));
    const TChartOnScreen chart(window);
    QCOMPARE(chart.Ratio(), window.Form().devicePixelRatioF());
    const QColor axisColour(64, 64, 64), gridColour(169, 169, 169), white(255, 255, 255);
    const double plotLeft = chart.Chart()->plotArea().left();
    const double plotRight = chart.Chart()->plotArea().right();
    // The axis line covers the pixel on either side of the boundary at the plot area's edge.
    const double axisX = chart.FromChart(QPointF(std::floor(plotLeft), 0)).x();
    const QList<QPointF> points = chart.Points();
    const QList<QPair<double, double>> ticks = chart.Ticks();
    QVERIFY(ticks.size() >= 2);

    for (qsizetype i = 0; i < ticks.size(); ++i) {
        const double row = ticks[i].second;
        const QRgb tickMark = chart.PixelAt(QPointF(axisX - 2.5, row));
        QVERIFY2(IsNear(tickMark, gridColour, 6), qPrintable(QStringLiteral("tick mark ") + Describe(tickMark)));
        int gridPixels = 0;
        for (double x = chart.FromChart(QPointF(plotLeft, 0)).x() + 4; x < chart.FromChart(QPointF(plotRight, 0)).x() - 2;
             x += 7) {
            const QPointF at(x, row);
            if (DistanceToLine(at, points) < 3 || DistanceToNearest(at, points) < 5)
                continue;
            const QRgb grid = chart.PixelAt(at);
            QVERIFY2(IsNear(grid, gridColour, 6), qPrintable(QStringLiteral("grid ") + Describe(grid)));
            // One row only: the rows above and below are the background.
            const QRgb above = chart.PixelAt(at - QPointF(0, 1)), below = chart.PixelAt(at + QPointF(0, 1));
            QVERIFY2(IsNear(above, white, 3) && IsNear(below, white, 3),
                     qPrintable(QStringLiteral("beside the grid ") + Describe(above) + u' ' + Describe(below)));
            ++gridPixels;
        }
        QVERIFY(gridPixels > 20);
        if (i == 0)
            continue;
        const double between = (ticks[i - 1].second + row) / 2;
        for (const double x : {axisX - 0.5, axisX + 0.5}) {
            const QRgb line = chart.PixelAt(QPointF(x, between));
            QVERIFY2(IsNear(line, axisColour, 6), qPrintable(QStringLiteral("axis line ") + Describe(line)));
        }
        for (const double x : {axisX - 1.5, axisX + 1.5}) {
            const QRgb beside = chart.PixelAt(QPointF(x, between));
            QVERIFY2(IsNear(beside, white, 3), qPrintable(QStringLiteral("beside the axis line ") + Describe(beside)));
        }
    }
}

QTEST_MAIN(TestTemperatureChart)
#include "tst_temperaturechart.moc"
