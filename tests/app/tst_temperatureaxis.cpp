#include "app/hours/TemperatureAxis.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The room of the chart in the window at 96 dpi: plot area from row 23, 78 pixels high, labels
// 14 pixels high, markers 7 pixels across with a pixel to spare.
const TTemperatureAxisRoom WindowRoom{23, 78, 14, 4.5};

// The ticks the axis shows: every multiple of the step within the range.
QList<double> TicksOf(const TTemperatureTicks &ticks)
{
    QList<double> values;
    for (double k = std::ceil(ticks.min / ticks.step); k * ticks.step <= ticks.max; ++k)
        values.append(k * ticks.step);
    return values;
}

// Where a value lands on the screen, as the chart maps it.
double RowOf(double value, const TTemperatureTicks &ticks, const TTemperatureAxisRoom &room)
{
    return room.top + (ticks.max - value) / (ticks.max - ticks.min) * room.length;
}

bool IsNiceStep(double step)
{
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double factor = step / power;
    return std::abs(factor - 1) < 1e-9 || std::abs(factor - 2) < 1e-9 || std::abs(factor - 5) < 1e-9;
}

} // namespace

Q_DECLARE_METATYPE(TTemperatureAxisRoom)

// The choice of the temperature axis' ticks and range for the room the chart has.
class TestTemperatureAxis : public QObject {
    Q_OBJECT

private slots:
    void ticksFitTheRoom_data();
    void ticksFitTheRoom();
    void withoutRoomTheRangeStillHoldsTheData();
};

void TestTemperatureAxis::ticksFitTheRoom_data()
{
    QTest::addColumn<QList<double>>("temperatures");
    QTest::addColumn<TTemperatureAxisRoom>("room");
    QTest::addColumn<double>("step");
    // The exact range, where worked out by hand (NaN: only the rules are checked).
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");

    // 0..10 at step 2 would put 14-pixel labels 13 pixels apart; at step 5 they are 34 apart.
    // The 10 pixels left over go 5.5 above the top tick (row 28.5) and 4.5 below the bottom one.
    QTest::newRow("no temperature: 0 to 10") << QList<double>{} << WindowRoom << 5.0 << -4.5 * 5 / 34
                                             << 10 + 5.5 * 5 / 34;
    QTest::newRow("1 to 9") << QList<double>{1, 5, 9, 3} << WindowRoom << 5.0 << -4.5 * 5 / 34 << 10 + 5.5 * 5 / 34;
    QTest::newRow("-5 to -1 at whole degrees") << QList<double>{-1, -5, -3} << WindowRoom << 1.0 << -5 - 4.5 / 17
                                               << -1 + 5.5 / 17;
    QTest::newRow("10 to 29") << QList<double>{10, 29, 17.5} << WindowRoom << 5.0 << 10 - 4.5 * 5 / 17
                              << 30 + 5.5 * 5 / 17;
    QTest::newRow("0 to 0: a tick below and above") << QList<double>(16, 0.0) << WindowRoom << 1.0 << -1 - 4.5 / 34
                                                    << 1 + 5.5 / 34;
    QTest::newRow("a single point") << QList<double>{17.3} << WindowRoom << 1.0 << 17 - 4.5 / 68 << 18 + 5.5 / 68;
    QTest::newRow("-2.5 to 19.5") << QList<double>{17.6, 18.5, 19.5, -0.5, -2.5} << WindowRoom << 10.0 << NaN << NaN;
    QTest::newRow("40 points spread") << QList<double>{16.96, 19.19, 16.93, 12.11, 7.87, 6.04, 9.17, 12.77, 17.6, 18.21,
                                                       16.86, 11.81, 7.95, 6.45, 8.05, 12.69, 16.22, 18.47, 16.46,
                                                       12.65, 7.93, 5.97, 7.1, 11.11, 15.79, 17.88, 16.49, 11.97,
                                                       7.73, 5.21, 6.49, 10.92, 14.94, 17.73, 16.21, 10.72, 7.57,
                                                       5.48, 7.59, 10.53}
                                      << WindowRoom << 5.0 << NaN << NaN;
    QTest::newRow("across zero") << QList<double>{-12.4, 3, 21.9} << WindowRoom << 20.0 << NaN << NaN;
    QTest::newRow("hundreds") << QList<double>{-150, 420} << WindowRoom << 200.0 << NaN << NaN;
    QTest::newRow("negative huge") << QList<double>{-1e300} << WindowRoom << 1.0 << -1e6 - 1 - 4.5 / 34
                                   << -1e6 + 1 + 5.5 / 34;
    QTest::newRow("huge on both sides") << QList<double>{-1e300, 1e300} << WindowRoom << 5e5 << NaN << NaN;
    QTest::newRow("not finite ones left out") << QList<double>{NaN, Inf, 12, -Inf} << WindowRoom << 1.0 << 11 - 4.5 / 34
                                              << 13 + 5.5 / 34;
    QTest::newRow("plot area on a fraction of a row")
        << QList<double>{1, 9} << TTemperatureAxisRoom{20.25, 78, 14, 4.5} << 5.0 << NaN << NaN;
    QTest::newRow("tall room: whole degrees") << QList<double>{1, 9} << TTemperatureAxisRoom{10, 400, 14, 4.5} << 1.0
                                              << NaN << NaN;
    QTest::newRow("twice the labels' height") << QList<double>{10, 29} << TTemperatureAxisRoom{23, 78, 28, 4.5} << 10.0
                                              << NaN << NaN;
    QTest::newRow("labels of no height: a pixel apart")
        << QList<double>{0, 1000} << TTemperatureAxisRoom{0, 78, 0, 4.5} << 20.0 << NaN << NaN;
}

void TestTemperatureAxis::ticksFitTheRoom()
{
    QFETCH(QList<double>, temperatures);
    QFETCH(TTemperatureAxisRoom, room);
    QFETCH(double, step);
    QFETCH(double, min);
    QFETCH(double, max);

    const TTemperatureTicks ticks = ChooseTemperatureTicks(temperatures, room);
    QVERIFY(std::isfinite(ticks.min) && std::isfinite(ticks.max));
    QVERIFY(ticks.min < ticks.max);
    QCOMPARE(ticks.step, step);
    QVERIFY(IsNiceStep(ticks.step));
    if (!std::isnan(min)) {
        QCOMPARE(ticks.min, min);
        QCOMPARE(ticks.max, max);
    }

    // Every label has its room, and every tick lies on the middle of a pixel row.
    const QList<double> tickValues = TicksOf(ticks);
    QVERIFY2(tickValues.size() >= 2, qPrintable(QString::number(tickValues.size())));
    for (qsizetype i = 0; i < tickValues.size(); ++i) {
        const double row = RowOf(tickValues[i], ticks, room);
        QVERIFY2(std::abs(row - std::floor(row) - 0.5) < 1e-4, qPrintable(QString::number(row, 'f', 9)));
        if (i > 0) {
            const double spacing = RowOf(tickValues[i - 1], ticks, room) - row;
            QVERIFY2(spacing >= std::max(room.labelHeight, 1.0) - 1e-6, qPrintable(QString::number(spacing)));
        }
    }
    // Every temperature is on the axis, its marker clear of both ends.
    for (double temperature : temperatures) {
        if (!std::isfinite(temperature))
            continue;
        temperature = std::clamp(temperature, -TemperatureAxisLimit, TemperatureAxisLimit);
        const double row = RowOf(temperature, ticks, room);
        QVERIFY2(row >= room.top + room.edgeRoom - 1e-6, qPrintable(QString::number(temperature)));
        QVERIFY2(row <= room.top + room.length - room.edgeRoom + 1e-6, qPrintable(QString::number(temperature)));
    }
}

// Before the chart is laid out its plot area has no height: the axis still spans the points.
void TestTemperatureAxis::withoutRoomTheRangeStillHoldsTheData()
{
    const TTemperatureTicks ticks = ChooseTemperatureTicks({-3.5, 12}, TTemperatureAxisRoom{0, 0, 14, 4.5});
    QVERIFY(std::isfinite(ticks.min) && std::isfinite(ticks.max));
    QVERIFY(ticks.min < -3.5 && ticks.max > 12);
    QVERIFY(IsNiceStep(ticks.step));
    QVERIFY(TicksOf(ticks).size() <= 4);
}

QTEST_GUILESS_MAIN(TestTemperatureAxis)
#include "tst_temperatureaxis.moc"
