#pragma once

// A window floor that paints what the city data command changes, built the plain way: a bare
// Qt window of the same size with the same parts at the same places (a 16-point chart, the
// current conditions panel with its icon, and a tab widget whose hours tab scrolls 16 rows of
// day, hour, icon, description and temperatures), made once and then only given new texts,
// icons and points. No style sheet, no .ui file, none of the program's code.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineSeries;
class QValueAxis;

class TWeatherWindowFloor : public QWidget {
public:
    TWeatherWindowFloor();

    // Shows the city of `found` and the first 16 steps of `forecast`, with the icon that
    // `IconFor` gives for each code (asked once per code). `variant` changes every temperature
    // a little, so that each run paints new texts and a new line.
    void Show(const nlohmann::json &found, const nlohmann::json &forecast,
              const std::function<QPixmap(const std::string &)> &IconFor, int variant);

    // Drops every icon shown, so that the next run shows each one afresh.
    void ClearIcons();

private:
    struct TRow {
        QLabel *day = nullptr;
        QLabel *hour = nullptr;
        QLabel *icon = nullptr;
        QLabel *description = nullptr;
        QLabel *temperature = nullptr;
        QLabel *minimum = nullptr;
        QLabel *maximum = nullptr;
    };

    QLineSeries *FSeries = nullptr;
    QValueAxis *FAxisY = nullptr;
    QLabel *FCity = nullptr;
    QLabel *FIcon = nullptr;
    QLabel *FDescription = nullptr;
    QLabel *FTemperature = nullptr;
    QLabel *FMinimum = nullptr;
    QLabel *FMaximum = nullptr;
    QWidget *FRowsHolder = nullptr;
    std::vector<TRow> FRows;
};
