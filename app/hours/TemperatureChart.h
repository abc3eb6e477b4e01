#pragma once

#include "app/hours/TemperatureAxis.h"

#include <QObject>

class QChart;
class QChartView;
class QGraphicsLineItem;
class QLineSeries;
class QValueAxis;

// The temperature line of the hours page in its chart view: the chart's look, and axes that
// follow the points and the room the view gives them.
class TTemperatureChart : public QObject {
    Q_OBJECT

public:
    // Puts a chart of its own into `view`, which owns it, and names the view by what it plots.
    explicit TTemperatureChart(QChartView *view);
    ~TTemperatureChart() override;
    TTemperatureChart(const TTemperatureChart &) = delete;
    TTemperatureChart &operator=(const TTemperatureChart &) = delete;

    QLineSeries *Series() const { return FSeries; }
    QValueAxis *TemperatureAxis() const { return FAxisY; }

    // Fits both axes to the series' points; again by itself whenever the plot area changes.
    void AdaptAxes();

private:
    TTemperatureAxisRoom Room() const;
    void PlaceAxisLine();

    QChart *FChart = nullptr;
    QLineSeries *FSeries = nullptr;
    QValueAxis *FAxisX = nullptr;
    QValueAxis *FAxisY = nullptr;
    QGraphicsLineItem *FAxisLine = nullptr;
    TTemperatureAxisRoom FRoomUsed;
};
