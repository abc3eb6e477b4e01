// The floor for the start-up benchmark: a bare Qt window of the main window's size (546 x 671)
// holding one chart view with a 16-point line, in the platform's own look. Nothing else.
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *series = new QLineSeries();
    for (int i = 0; i < 16; ++i)
        series->append(i, 10 + (i * 7) % 9);
    auto *chart = new QChart();
    chart->addSeries(series);
    chart->createDefaultAxes();
    chart->legend()->hide();
    auto *view = new QChartView(chart);
    layout->addWidget(view);

    window.resize(546, 671);
    window.show();
    return QApplication::exec();
}
