#pragma once

#include "service/TransferWait.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

class QEvent;
class QWidget;

// Runs a window's commands one at a time and keeps the window painting while they wait for the
// network. While a transfer of a command waits, events are processed as usual, but the user's
// input to the window (keys, clicks, mouse moves, wheel steps, shortcuts, context menus, typed
// text) is held back and delivered after the command has ended, in the order it came; a command
// asked for while another runs is run after it, in its place among the held input. Esc while a
// transfer waits gives that transfer up instead.
//
// A command's first moments process no events: what would be painted then is replaced by the
// command's own result before the screen could show it, so a command that gets its answers at
// once paints only that result.
//
// Only the waits process events: while a command runs a modal box, the box takes its input as
// always, and the platform keeps the window from any. The window's layouts wait for the end of the
// command too, so that no half-built view is laid out and no resize handler runs in the middle.
class TCommandRunner final : public QObject, public ITransferWait {
public:
    // `window`: the top-level widget whose input is held.
    explicit TCommandRunner(QWidget &window);
    ~TCommandRunner() override;
    TCommandRunner(const TCommandRunner &) = delete;
    TCommandRunner &operator=(const TCommandRunner &) = delete;

    // Runs `command` now, or after the running command and the input held before it.
    void Run(std::function<void()> command);
    // The window is closing: the held input and commands are dropped, and the running command's
    // transfers, this one and any later one, fail at once until the command has ended.
    void GiveUp();
    bool GivingUp() const { return FGivingUp; }

    bool Running() const { return FRunning; }
    // Run before a running command lets the window handle events, and when it ends: what the
    // command left to be shown later is shown before anything is painted or handled.
    void SetBeforeEvents(std::function<void()> beforeEvents) { FBeforeEvents = std::move(beforeEvents); }

    // ITransferWait: processes the pending events once.
    bool KeepWaiting() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct THeld {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event; // a copy of the event, or none for a command
        std::function<void()> command;
        // Where a mouse or wheel event happened, read as it was held: its copy's own point does
        // not keep it.
        QPointF position, scenePosition, globalPosition;
    };

    bool Holding() const;
    bool IsForWindow(QObject *receiver) const;
    void Hold(QObject *receiver, const QEvent *event);
    void EndCommand(ITransferWait *outerWait);
    void ScheduleDelivery();
    void DeliverNext();

    QWidget &FWindow;
    std::deque<THeld> FHeld;
    QList<QPointer<QObject>> FLayoutsLater;
    std::function<void()> FBeforeEvents;
    QElapsedTimer FCommandClock; // since the running command began
    bool FRunning = false;
    bool FWaiting = false;    // processing events for a waiting transfer
    bool FDelivering = false; // delivering held input
    bool FDeliveryScheduled = false;
    bool FEscapePressed = false; // gives the waiting transfer up
    bool FSwallowEscapeRelease = false;
    bool FGivingUp = false;
};
