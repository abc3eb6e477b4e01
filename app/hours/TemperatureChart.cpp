#include "app/hours/TemperatureChart.h"

#include "app/access/AccessibleNames.h"
#include "app/looks/WindowFonts.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <cmath>
#include <memory>

namespace {

// Markers are circles 7 pixels across: the point and 3 pixels on either side.
constexpr qreal MarkerDiameter = 7;
// Kept free between the outermost markers and the plot area's edges, for their anti-aliased rim.
constexpr qreal MarkerEdgeRoom = MarkerDiameter / 2 + 1;
// The bottom axis reaches this far past the first and the last point, in steps.
constexpr qreal StepMargin = 0.4;
// Without points the chart spans as many steps as a full forecast shows.
constexpr int EmptyChartSteps = 16;
// A tick label is as tall as a line of its font and a pixel of margin above and below it.
constexpr qreal LabelMargins = 2;

const QColor SeriesColour(0, 128, 255);
const QColor AxisLineColour(64, 64, 64);
const QColor GridColour(169, 169, 169);

} // namespace

TTemperatureChart::TTemperatureChart(QChartView *view)
{
    auto *chart = new QChart();
    FChart = chart;
    chart->setTitle(QStringLiteral("Temperatura (\u00BAC)"));
    chart->setTitleFont(WindowFonts::Chart(11));
    chart->legend()->hide();
    // The hidden legend and bottom axis still measure their texts: in a font already loaded for
    // the chart, not the theme's own, they load no font of their own at start-up.
    chart->legend()->setFont(WindowFonts::Chart(10));
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(2, 0, 6, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);

    FSeries = new QLineSeries();
    FSeries->setObjectName(QStringLiteral("Series1"));
    FSeries->setName(QStringLiteral("Series1"));
    FSeries->setColor(SeriesColour);
    FSeries->setPointsVisible(true);
    // This version of the chart library draws the marker with its size as the radius.
    FSeries->setMarkerSize(MarkerDiameter / 2);
    chart->addSeries(FSeries);

    FAxisX = new QValueAxis();
    FAxisX->setVisible(false);
    FAxisX->setLabelsFont(WindowFonts::Chart(10));
    FAxisX->setTitleFont(WindowFonts::Chart(10));
    chart->addAxis(FAxisX, Qt::AlignBottom);
    FSeries->attachAxis(FAxisX);

    FAxisY = new QValueAxis();
    // The chart library hands the format to printf as Latin-1 bytes read back as UTF-8: the
    // suffix goes in as its UTF-8 bytes so that it comes out as " ºC".
    FAxisY->setLabelFormat(QStringLiteral("%.0f") + QString::fromLatin1(QStringLiteral(" \u00BAC").toUtf8()));
    FAxisY->setTickType(QValueAxis::TicksDynamic);
    FAxisY->setTickAnchor(0);
    FAxisY->setLabelsFont(WindowFonts::Chart(10));
    FAxisY->setTitleFont(WindowFonts::Chart(10));
    // A label taller than its share of the axis would be cut to "...": the tick step keeps the
    // labels apart instead (AdaptAxes).
    FAxisY->setTruncateLabels(false);
    // The axis pen draws the tick marks too; the axis line is drawn over it in its own colour.
    FAxisY->setLinePenColor(GridColour);
    FAxisY->setGridLineColor(GridColour);
    chart->addAxis(FAxisY, Qt::AlignLeft);
    FSeries->attachAxis(FAxisY);

    // Two pixels wide, centred on the boundary where the library draws its one-pixel line, so
    // that it covers that line whole.
    FAxisLine = new QGraphicsLineItem(chart);
    FAxisLine->setPen(QPen(AxisLineColour, 2, Qt::SolidLine, Qt::FlatCap));
    FAxisLine->setZValue(4);

    // The view comes with a chart of its own, which setChart gives up without deleting it.
    const std::unique_ptr<QChart> designChart(view->chart());
    view->setChart(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    // Markers reach past the line's bounding box, which is all that a partial update repaints:
    // pieces of old markers would stay behind and new ones would be cut at their rims.
    view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);

    connect(chart, &QChart::plotAreaChanged, this, [this] {
        if (Room() == FRoomUsed)
            PlaceAxisLine();
        else
            AdaptAxes();
    });
    AdaptAxes();

    // The view's name follows the points.
    const auto name = [this, view] { view->setAccessibleName(AccessibleNames::TemperatureChart(FSeries->points())); };
    connect(FSeries, &QXYSeries::pointAdded, this, name);
    connect(FSeries, &QXYSeries::pointsRemoved, this, name);
    connect(FSeries, &QXYSeries::pointsReplaced, this, name);
    name();
}

TTemperatureChart::~TTemperatureChart() = default;

void TTemperatureChart::AdaptAxes()
{
    const QList<QPointF> points = FSeries->points();
    const qreal lastX = qreal(points.isEmpty() ? EmptyChartSteps - 1 : points.size() - 1);
    FAxisX->setRange(-StepMargin, lastX + StepMargin);

    QList<double> temperatures;
    temperatures.reserve(points.size());
    for (const QPointF &point : points)
        temperatures.append(point.y());
    FRoomUsed = Room();
    const TTemperatureTicks ticks = ChooseTemperatureTicks(temperatures, FRoomUsed);
    FAxisY->setTickInterval(ticks.step);
    FAxisY->setRange(ticks.min, ticks.max);
    PlaceAxisLine();
}

TTemperatureAxisRoom TTemperatureChart::Room() const
{
    const QRectF plot = FChart->plotArea();
    const qreal labelHeight = std::ceil(QFontMetricsF(FAxisY->labelsFont()).height()) + LabelMargins;
    return {plot.top(), plot.height(), labelHeight, MarkerEdgeRoom};
}

void TTemperatureChart::PlaceAxisLine()
{
    const QRectF plot = FChart->plotArea();
    // The library's axis line stands on the pixel boundary at the plot area's left edge.
    const qreal x = std::floor(plot.left());
    FAxisLine->setLine(x, plot.top(), x, plot.bottom());
}
