#pragma once

// The main window read back the way the user sees it: controls found by their names, the hour
// frames in the hour list, the chart's line and axis, the memo's text.

#include <QByteArray>
#include <QList>
#include <QString>

class QLineSeries;
class QValueAxis;
class QWidget;
class TfrHoras;

// The control of that name in the window; stops the test program when there is none.
QWidget *Control(const QWidget &window, const char *name);
template <class T>
T *Control(const QWidget &window, const char *name)
{
    return static_cast<T *>(Control(window, name));
}

// The hour frames in the hour list, top to bottom.
QList<TfrHoras *> HourFrames(const QWidget &window);
// The temperature line of the chart, and its axis of temperatures.
QLineSeries *TemperatureSeries(const QWidget &window);
QValueAxis *TemperatureAxis(const QWidget &window);

// The text of the memo, as the memo gives it back (line breaks as "\n"), made first if it is
// still to be made.
QString MemoText(const QWidget &window);
// What the memo shows for an answer text.
QString MemoTextOf(const QString &answer);
QString MemoTextOf(const QByteArray &utf8Answer);
