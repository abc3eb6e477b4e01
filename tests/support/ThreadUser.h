#pragma once

#include <QApplication>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Runs `function` on the GUI thread and gives back its result; the GUI thread runs it the next
// time it handles events, also inside a modal window's loop.
template <class F>
auto OnGui(F function)
{
    decltype(function()) result{};
    QMetaObject::invokeMethod(
        qApp, [&] { result = function(); }, Qt::BlockingQueuedConnection);
    return result;
}

// The modal window on screen, or none while the X server has not shown it yet (what reaches a
// window before then is lost).
QWidget *ShownModal();

// Whether the findings are the expected ones; when not, both are logged line by line (a
// comparison of long texts would show only their starts).
bool SameFindings(const QStringList &actual, const QStringList &expected);

// Thrown by TThreadUser::Stop: the script gives up.
struct TUserGaveUp {};

// The user of a real window, on a thread of its own, noting what it finds; what it sees it reads
// on the GUI thread. Each step that does not come about within the step limit ends the script.
class TThreadUser {
public:
    explicit TThreadUser(int stepLimitMs) : FStepLimitMs(stepLimitMs) {}

    QStringList findings;

    void Note(const QString &finding) { findings << finding; }

    // Waits until `condition`, read on the GUI thread, holds.
    void WaitFor(const QString &what, const std::function<bool()> &condition);

    [[noreturn]] void Stop(const QString &why);

    // Runs `script` on a thread of its own while this thread handles events; then `tidy` on that
    // thread as well (after a script that gave up too), so that nothing it left open keeps the
    // test waiting. Each wait of a script has its own limit: a run beyond `limitMs` aborts.
    static void Run(const std::function<void()> &script, const std::function<void()> &tidy, int limitMs);

private:
    int FStepLimitMs;
};
