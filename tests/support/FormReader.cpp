/*
 * Finds controls of the main window by object name and reads from them what the tests compare. The
 * lookups go through Control, which ends the program on an unknown name, so its result is used
 * unchecked. Its template form casts without a check: the type asked for has to be the control's
 * real one.
 */
#include "tests/support/FormReader.h"

#include "app/hours/FrameHoras.h"
#include "app/window/AnswerMemo.h"
#include "service/WeatherRequests.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QValueAxis>
#include <QWidget>

QWidget *Control(const QWidget &window, const char *name)
{
    QWidget *control = window.findChild<QWidget *>(QLatin1String(name));
    if (!control)
        qFatal("the window has no control %s", name);
    return control;
}

QList<TfrHoras *> HourFrames(const QWidget &window)
{
    // The order is that of the content widget's children, and frames nested deeper are left out.
    return Control(window, "sbHorasContent")->findChildren<TfrHoras *>(Qt::FindDirectChildrenOnly);
}

QLineSeries *TemperatureSeries(const QWidget &window)
{
    const QList<QAbstractSeries *> series = Control<QChartView>(window, "Chart1")->chart()->series();
    // Null when the chart has no series or when its first one is not a line.
    return series.isEmpty() ? nullptr : qobject_cast<QLineSeries *>(series.first());
}

QValueAxis *TemperatureAxis(const QWidget &window)
{
    const QList<QAbstractAxis *> axes = Control<QChartView>(window, "Chart1")->chart()->axes(Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
}

QString MemoText(const QWidget &window)
{
    // The memo makes its text when it is looked at: read through its maker, never with
    // toPlainText() alone.
    auto *text = Control<QPlainTextEdit>(window, "mmData")->findChild<TAnswerMemo *>();
    if (!text)
        qFatal("the window's memo has no answer memo");
    return text->Text();
}

QString MemoTextOf(const QString &answer)
{
    return GetReadableJSON(answer).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString MemoTextOf(const QByteArray &utf8Answer)
{
    return MemoTextOf(QString::fromUtf8(utf8Answer));
}
