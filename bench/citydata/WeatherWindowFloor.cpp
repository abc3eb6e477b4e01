/*
 * Builds a fixed window of chart, conditions panel and hour rows once, then refills the same
 * widgets on each Show. The constructor keeps pointers to the labels, series and axis that change,
 * and Show writes into them from two parsed answers, gathering the chart's points and their range
 * in the same loop that fills the rows. ClearIcons empties the icon labels between runs and leaves
 * the texts and the chart as they are. The constructor and Show both count on 16 rows, so that
 * number must change in both together.
 */
#include "bench/citydata/WeatherWindowFloor.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

QFont PixelFont(int pixelSize, bool bold = false)
{
    QFont font;
    // Pixels rather than points, so that texts keep to the fixed pixel geometry whatever the
    // screen's DPI.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel *Label(QWidget *parent, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString Degrees(double value)
{
    // Rounding to an int first makes -0.4 read as 0, not as -0.
    return QString::number(qRound(value)) + QStringLiteral(" º");
}

} // namespace

TWeatherWindowFloor::TWeatherWindowFloor()
{
    resize(546, 671);

    auto *chartBox = new QFrame(this);
    chartBox->setGeometry(16, 108, 522, 110);
    auto *chartLayout = new QVBoxLayout(chartBox);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    auto *chart = new QChart;
    FSeries = new QLineSeries;
    FSeries->setPointsVisible(true);
    // Placeholder points, which Show replaces as a whole.
    for (int i = 0; i < 16; ++i)
        FSeries->append(i, 0);
    chart->addSeries(FSeries);
    chart->setTitle(QStringLiteral("Temperatura (ºC)"));
    chart->legend()->hide();
    auto *axisX = new QValueAxis;
    axisX->setRange(0, 15);
    // The hidden axis still maps the indexes 0 to 15 across the full width of the plot.
    axisX->setVisible(false);
    FAxisY = new QValueAxis;
    // The axis hands its format to printf as Latin-1 bytes, which printf reads as UTF-8.
    FAxisY->setLabelFormat(QString::fromLatin1("%.0f \xC2\xBA"
                                               "C"));
    FAxisY->setTickCount(4);
    FAxisY->setLabelsFont(PixelFont(10));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(FAxisY, Qt::AlignLeft);
    // A series can be attached only to axes of its own chart, so the series and both axes are
    // added before this.
    FSeries->attachAxis(axisX);
    FSeries->attachAxis(FAxisY);
    chart->setMargins(QMargins(4, 0, 4, 0));
    chart->setTitleFont(PixelFont(11));
    // The view takes ownership of the chart, which already owns the series and the axes.
    chartLayout->addWidget(new QChartView(chart));

    auto *panel = new QFrame(this);
    panel->setGeometry(16, 221, 522, 105);
    panel->setFrameShape(QFrame::Box);
    FCity = Label(panel, PixelFont(13, true));
    FCity->setGeometry(16, 8, 200, 17);
    FIcon = new QLabel(panel);
    FIcon->setGeometry(16, 32, 50, 50);
    FDescription = Label(panel, PixelFont(13));
    FDescription->setGeometry(80, 48, 200, 17);
    FTemperature = Label(panel, PixelFont(48, true));
    FTemperature->setGeometry(392, 8, 120, 65);
    FMinimum = Label(panel, PixelFont(16));
    FMinimum->setGeometry(401, 77, 40, 21);
    FMaximum = Label(panel, PixelFont(16));
    FMaximum->setGeometry(441, 77, 40, 21);

    auto *tabs = new QTabWidget(this);
    tabs->setGeometry(0, 328, 546, 343);
    tabs->addTab(new QWidget, QStringLiteral("Datos actuales"));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    FRowsHolder = new QWidget;
    auto *rowsLayout = new QVBoxLayout(FRowsHolder);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    const QFont small = PixelFont(11);
    // Sixteen rows of 50 pixels make 800, more than the 343 of the whole tab widget, so the rows
    // scroll and only some are in sight at once.
    for (int i = 0; i < 16; ++i) {
        auto *row = new QFrame;
        row->setFixedHeight(50);
        TRow labels;
        labels.day = Label(row, small);
        labels.day->setGeometry(16, 6, 50, 13);
        labels.hour = Label(row, small);
        labels.hour->setGeometry(16, 27, 50, 13);
        labels.icon = new QLabel(row);
        labels.icon->setGeometry(77, 0, 50, 50);
        labels.description = Label(row, small);
        labels.description->setGeometry(133, 16, 140, 13);
        labels.temperature = Label(row, PixelFont(32, true));
        labels.temperature->setGeometry(281, 3, 90, 45);
        labels.minimum = Label(row, PixelFont(16));
        labels.minimum->setGeometry(382, 14, 40, 21);
        labels.maximum = Label(row, PixelFont(16));
        labels.maximum->setGeometry(422, 14, 40, 21);
        auto *line = new QFrame(row);
        line->setFrameShape(QFrame::HLine);
        // The line takes the last two of the row's 50 pixels.
        line->setGeometry(0, 48, 529, 2);
        rowsLayout->addWidget(row);
        // The vector only borrows the labels: their row owns them, and the layout has given the
        // row to FRowsHolder.
        FRows.push_back(labels);
    }
    // The stretch takes up spare height, so the rows stay together at the top.
    rowsLayout->addStretch();
    scroll->setWidget(FRowsHolder);
    tabs->addTab(scroll, QStringLiteral("Próximas horas"));
    tabs->addTab(new QWidget, QStringLiteral("Respuesta"));
    tabs->addTab(new QWidget, QStringLiteral("Ciudades"));
    // The hours tab must be the one in front, or its rows would not be painted.
    tabs->setCurrentIndex(1);
}

// Both answers must hold every key read here, with at least one city and 16 steps, because
// operator[] on a const json does not check for a missing key.
void TWeatherWindowFloor::Show(const nlohmann::json &found, const nlohmann::json &forecast,
                               const std::function<QPixmap(const std::string &)> &IconFor, int variant)
{
    // Lives for one call only, so a code shared by several rows is asked for once and the next run
    // asks for it again.
    QHash<QString, QPixmap> icons;
    const auto iconOf = [&](const nlohmann::json &step) {
        const std::string code = step["weather"][0]["icon"].get<std::string>();
        const QString key = QString::fromStdString(code);
        auto icon = icons.constFind(key);
        if (icon == icons.constEnd())
            icon = icons.insert(key, IconFor(code));
        return *icon;
    };
    const auto text = [](const nlohmann::json &value) { return QString::fromStdString(value.get<std::string>()); };
    // Consecutive variants differ by one degree: 12.4 is shown as 12 for variant 2 and as 13 for
    // variant 3.
    const double shift = variant % 2;

    const nlohmann::json &city = found["list"][0];
    FCity->setText(text(city["name"]));
    FIcon->setPixmap(iconOf(city));
    FDescription->setText(text(city["weather"][0]["description"]));
    FTemperature->setText(Degrees(city["main"]["temp"].get<double>() + shift));
    FMinimum->setText(Degrees(city["main"]["temp_min"].get<double>() + shift));
    FMaximum->setText(Degrees(city["main"]["temp_max"].get<double>() + shift));

    const QLocale locale;
    QList<QPointF> points;
    // Both bounds start far outside real temperatures, so the first step replaces them.
    double low = 1e9;
    double high = -1e9;
    for (int i = 0; i < 16; ++i) {
        const nlohmann::json &step = forecast["list"][i];
        const TRow &row = FRows[size_t(i)];
        // The step's time is in seconds since the epoch and is shown in the machine's local time
        // zone, not the city's.
        const QDateTime time = QDateTime::fromSecsSinceEpoch(step["dt"].get<qint64>());
        row.day->setText(locale.toString(time, QStringLiteral("ddd d")));
        row.hour->setText(locale.toString(time, QStringLiteral("HH:mm")));
        row.icon->setPixmap(iconOf(step));
        row.description->setText(text(step["weather"][0]["description"]));
        const double temperature = step["main"]["temp"].get<double>() + shift;
        row.temperature->setText(Degrees(temperature));
        row.minimum->setText(Degrees(step["main"]["temp_min"].get<double>() + shift));
        row.maximum->setText(Degrees(step["main"]["temp_max"].get<double>() + shift));
        points.append(QPointF(i, temperature));
        low = std::min(low, temperature);
        high = std::max(high, temperature);
    }
    // Replacing the whole list tells the chart of one change instead of one for each point.
    FSeries->replace(points);
    // Whole degrees with one to spare: 12.4 to 19.2 gives an axis from 11 to 21, and equal
    // temperatures of 15 still give 14 to 16 rather than an empty range.
    FAxisY->setRange(std::floor(low) - 1, std::ceil(high) + 1);
    // Every row shown is painted anew, as when the rows are made again.
    FRowsHolder->update();
}

void TWeatherWindowFloor::ClearIcons()
{
    FIcon->clear();
    for (const TRow &row : FRows)
        row.icon->clear();
}
