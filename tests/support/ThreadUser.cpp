/*
 * Lets a second thread act as the user while the calling thread handles events. A script polls its
 * conditions through OnGui, which blocks until the GUI thread has run them, so Run must be called
 * on that thread. A wait that runs out notes why and throws, which unwinds the script up to Run.
 */
#include "tests/support/ThreadUser.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

QWidget *ShownModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || !modal->windowHandle() || !modal->windowHandle()->isExposed())
        return nullptr;
    return modal;
}

bool SameFindings(const QStringList &actual, const QStringList &expected)
{
    if (actual == expected)
        return true;
    for (const QString &line : actual)
        qWarning("found:    %s", qPrintable(line));
    for (const QString &line : expected)
        qWarning("expected: %s", qPrintable(line));
    return false;
}

void TThreadUser::WaitFor(const QString &what, const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(FStepLimitMs); // a safety net only: each step takes a fraction of a second
    while (!OnGui(condition)) {
        // The condition is read before the clock, so it gets one try even with a limit of 0.
        if (deadline.hasExpired())
            Stop(QStringLiteral("timed out waiting for ") + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TThreadUser::Stop(const QString &why)
{
    Note(QStringLiteral("STOPPED: ") + why);
    throw TUserGaveUp();
}

void TThreadUser::Run(const std::function<void()> &script, const std::function<void()> &tidy, int limitMs)
{
    std::atomic<bool> done = false;
    std::thread thread([&] {
        try {
            script();
        } catch (const TUserGaveUp &) {
        }
        tidy();
        done = true;
    });
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, limitMs);
    // The thread uses locals of this frame by reference, so returning while it still runs is no
    // option.
    if (!ended) // cannot happen while each wait of the script has its own limit
        std::abort();
    thread.join();
}
