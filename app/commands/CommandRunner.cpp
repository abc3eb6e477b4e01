#include "app/commands/CommandRunner.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QWidget>
#include <QWindow>

namespace {

enum class TInput {
    None,   // not the user's input: passes
    Held,   // delivered later
    Refused // dropped unaccepted: Qt then makes mouse events of a touch or a pen, and a drag is refused
};

TInput InputKind(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut: // a key sequence the platform matched before any key event was made
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return TInput::Held;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return TInput::Refused;
    default:
        return TInput::None;
    }
}

bool IsEscape(const QEvent *event, QEvent::Type type)
{
    return event->type() == type && static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

// Two mouse moves in a row with the same buttons and keys held: only the later one matters.
bool IsSameMove(const QEvent *earlier, const QEvent *later)
{
    if (earlier->type() != QEvent::MouseMove || later->type() != QEvent::MouseMove)
        return false;
    const auto *a = static_cast<const QMouseEvent *>(earlier);
    const auto *b = static_cast<const QMouseEvent *>(later);
    return a->buttons() == b->buttons() && a->modifiers() == b->modifiers();
}

// A press that made a double click: the window hands only the double click on to its controls.
bool IsPressOfDoubleClick(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonPress
           && static_cast<const QMouseEvent *>(event)->flags().testFlag(Qt::MouseEventCreatedDoubleClick);
}

// The event to deliver for one that was held. A mouse or wheel event shares its point with the
// pointing device, and each one made after it writes its own positions into that point: a copy
// kept for later would take the positions of the input that came after it (a click on a box's
// button, say), and a held click would then be released away from its button. Those events are
// made again from the positions read when they were held.
std::unique_ptr<QEvent> MadeAgain(const QEvent *held, const QPointF &position, const QPointF &scenePosition,
                                  const QPointF &globalPosition)
{
    if (const auto *mouse = dynamic_cast<const QMouseEvent *>(held)) {
        auto made = std::make_unique<QMouseEvent>(mouse->type(), position, scenePosition, globalPosition, mouse->button(),
                                                  mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        made->setTimestamp(mouse->timestamp());
        return made;
    }
    if (const auto *wheel = dynamic_cast<const QWheelEvent *>(held)) {
        auto made = std::make_unique<QWheelEvent>(position, globalPosition, wheel->pixelDelta(), wheel->angleDelta(),
                                                  wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                                                  wheel->source(), wheel->pointingDevice());
        made->setTimestamp(wheel->timestamp());
        return made;
    }
    return std::unique_ptr<QEvent>(held->clone());
}

// One frame at 60 Hz.
constexpr qint64 QuietStartMs = 16;

} // namespace

TCommandRunner::TCommandRunner(QWidget &window) : FWindow(window)
{
    // Before any object's own filters and handlers, for every receiver.
    QCoreApplication::instance()->installEventFilter(this);
}

TCommandRunner::~TCommandRunner() = default;

void TCommandRunner::Run(std::function<void()> command)
{
    if (FRunning || (!FDelivering && !FHeld.empty())) {
        THeld held;
        held.command = std::move(command);
        FHeld.push_back(std::move(held));
        return;
    }
    FRunning = true;
    FCommandClock.start();
    ITransferWait *outerWait = SetTransferWait(this);
    const auto end = qScopeGuard([this, outerWait] { EndCommand(outerWait); });
    command();
}

void TCommandRunner::EndCommand(ITransferWait *outerWait)
{
    SetTransferWait(outerWait);
    if (FBeforeEvents)
        FBeforeEvents();
    FRunning = false;
    FGivingUp = false;
    FEscapePressed = false;
    for (const QPointer<QObject> &receiver : std::as_const(FLayoutsLater))
        if (receiver)
            QCoreApplication::postEvent(receiver, new QEvent(QEvent::LayoutRequest));
    FLayoutsLater.clear();
    ScheduleDelivery();
}

void TCommandRunner::GiveUp()
{
    FHeld.clear();
    FGivingUp = FRunning;
}

bool TCommandRunner::KeepWaiting()
{
    if (FGivingUp)
        return false;
    if (FCommandClock.isValid() && FCommandClock.elapsed() < QuietStartMs)
        return true;
    if (FBeforeEvents)
        FBeforeEvents();
    {
        const QScopedValueRollback waiting(FWaiting, true);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (FGivingUp)
        return false;
    if (FEscapePressed) {
        FEscapePressed = false;
        return false;
    }
    return true;
}

bool TCommandRunner::Holding() const
{
    // While held input is being delivered, new input waits behind it.
    return FWaiting || (!FRunning && !FDelivering && !FHeld.empty());
}

bool TCommandRunner::IsForWindow(QObject *receiver) const
{
    // A shortcut or an action is the window's when the widget it belongs to is.
    for (QObject *object = receiver; object; object = object->parent()) {
        if (object->isWidgetType())
            return static_cast<QWidget *>(object)->window() == &FWindow;
        if (object->isWindowType())
            return object == FWindow.windowHandle();
    }
    return false;
}

bool TCommandRunner::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && FWaiting && IsForWindow(watched)) {
        if (!FLayoutsLater.contains(watched))
            FLayoutsLater.append(watched);
        return true;
    }
    const TInput kind = InputKind(event->type());
    if (kind == TInput::None)
        return false;
    if (IsEscape(event, QEvent::KeyRelease) && FSwallowEscapeRelease) {
        FSwallowEscapeRelease = false;
        return Holding();
    }
    if (!Holding() || !IsForWindow(watched))
        return false;
    if (kind == TInput::Refused) {
        event->ignore();
        return true;
    }
    if (FWaiting && IsEscape(event, QEvent::KeyPress)) {
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
            FEscapePressed = true;
        FSwallowEscapeRelease = true;
    } else {
        Hold(watched, event);
    }
    event->accept();
    return true;
}

void TCommandRunner::Hold(QObject *receiver, const QEvent *event)
{
    if (IsPressOfDoubleClick(event))
        return;
    THeld held;
    held.receiver = receiver;
    held.event.reset(event->clone());
    // A mouse or wheel event: its positions, read now (MadeAgain).
    if (const auto *pointer = dynamic_cast<const QSinglePointEvent *>(event)) {
        held.position = pointer->position();
        held.scenePosition = pointer->scenePosition();
        held.globalPosition = pointer->globalPosition();
    }
    if (!FHeld.empty()) {
        THeld &last = FHeld.back();
        if (last.event && last.receiver == receiver && IsSameMove(last.event.get(), event)) {
            last = std::move(held);
            return;
        }
    }
    FHeld.push_back(std::move(held));
}

void TCommandRunner::ScheduleDelivery()
{
    if (FDeliveryScheduled || FHeld.empty())
        return;
    FDeliveryScheduled = true;
    // One item per turn of the event loop, so that each is handled as if it came just then.
    QMetaObject::invokeMethod(
        this, [this] { DeliverNext(); }, Qt::QueuedConnection);
}

void TCommandRunner::DeliverNext()
{
    FDeliveryScheduled = false;
    // A command that runs now delivers the rest when it ends.
    if (FRunning || FHeld.empty())
        return;
    THeld item = std::move(FHeld.front());
    FHeld.pop_front();
    {
        const QScopedValueRollback delivering(FDelivering, true);
        if (item.command)
            Run(std::move(item.command));
        else if (item.receiver)
            QCoreApplication::sendEvent(
                item.receiver, MadeAgain(item.event.get(), item.position, item.scenePosition, item.globalPosition).get());
    }
    ScheduleDelivery();
}
