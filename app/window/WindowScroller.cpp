#include "app/window/WindowScroller.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

namespace {

// The distance an arrow of a scroll bar moves the controls.
constexpr int LineStep = 20;

// The offscreen and minimal platforms make up a screen that shows nothing: the window keeps its
// designed size on them.
bool ShowsOnScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

TWindowScroller::TWindowScroller(QWidget *window, QSize designed)
    : QObject(window),
      FWindow(window),
      FDesigned(designed),
      FHorizontal(new QScrollBar(Qt::Horizontal, window)),
      FVertical(new QScrollBar(Qt::Vertical, window)),
      FCorner(new QWidget(window))
{
    // The square between the two bars hides the controls scrolled under it, in the window's colour.
    FCorner->setObjectName(QStringLiteral("pnlVentanaEsquina"));
    FCorner->setAutoFillBackground(true);
    FCorner->hide();
    FHorizontal->setObjectName(QStringLiteral("sbVentanaHorizontal"));
    FVertical->setObjectName(QStringLiteral("sbVentanaVertical"));
    for (QScrollBar *bar : {FHorizontal, FVertical}) {
        bar->hide();
        // Out of the tab order: the keyboard reaches every control as before.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setSingleStep(LineStep);
        connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollTo({FHorizontal->value(), FVertical->value()}); });
        bar->installEventFilter(this);
    }
    FView = ScrolledView(window->size(), designed, 0);
    FitToScreen(false);
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && FWindow->isAncestorOf(now))
            ShowControl(now);
    });
}

bool TWindowScroller::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FWindow) {
        switch (event->type()) {
        case QEvent::Resize:
            Update();
            break;
        case QEvent::Show:
            WatchScreen();
            FitToScreen(!FOpened);
            break;
        case QEvent::Move:
            // Once the window manager has framed the window, its frame is known: the opening size
            // is fitted again with it, once. Later sizes are the user's.
            if (FWindow->isVisible() && !FOpened) {
                FOpened = !FWindow->windowHandle() || !FWindow->windowHandle()->frameMargins().isNull();
                FitToScreen(true);
            } else if (FWindow->isVisible()) {
                FitToScreen(false);
            }
            break;
        case QEvent::Wheel:
            // A turn of the wheel that no control took scrolls the window.
            if (FVertical->isVisible() || FHorizontal->isVisible()) {
                QCoreApplication::sendEvent(FVertical->isVisible() ? FVertical : FHorizontal, event);
                return true;
            }
            break;
        default:
            break;
        }
    }
    // A change of skin may make the bars thicker or thinner.
    if ((watched == FHorizontal || watched == FVertical) && event->type() == QEvent::StyleChange)
        Update();
    return QObject::eventFilter(watched, event);
}

void TWindowScroller::WatchScreen()
{
    QWindow *handle = FWindow->windowHandle();
    if (FScreenWatched || !handle)
        return;
    FScreenWatched = true;
    const auto watch = [this](QScreen *screen) {
        if (screen)
            connect(screen, &QScreen::availableGeometryChanged, this, [this] { FitToScreen(false); });
    };
    watch(handle->screen());
    connect(handle, &QWindow::screenChanged, this, [this, watch](QScreen *screen) {
        watch(screen);
        FitToScreen(false);
    });
}

void TWindowScroller::FitToScreen(bool resize)
{
    QScreen *screen = FWindow->screen();
    if (!ShowsOnScreen() || !screen) {
        FWindow->setMinimumSize(FDesigned);
        return;
    }
    const QRect available = screen->availableGeometry();
    QMargins frame = FWindow->windowHandle() ? FWindow->windowHandle()->frameMargins() : QMargins();
    // Qt gives the free area and the frame in window pixels, each rounded from the screen's own:
    // on a scaled screen, a pixel more on each side of the frame keeps the rounding on the screen.
    if (!qFuzzyCompare(FWindow->devicePixelRatioF(), 1.0))
        frame += QMargins(1, 1, 1, 1);
    FWindow->setMinimumSize(FittedMinimumSize(FDesigned, available.size(), frame));
    if (!resize)
        return;
    // Larger than the screen's free area, the window shrinks into it (it never grows by itself).
    const QSize room = FittedMinimumSize(FWindow->size(), available.size(), frame);
    if (room != FWindow->size()) {
        FWindow->resize(room);
        QRect placed = FWindow->frameGeometry();
        placed.setSize(room.grownBy(frame));
        if (!available.contains(placed)) {
            placed.moveLeft(qBound(available.left(), placed.left(), available.right() - placed.width() + 1));
            placed.moveTop(qBound(available.top(), placed.top(), available.bottom() - placed.height() + 1));
            FWindow->move(placed.topLeft());
        }
    }
}

void TWindowScroller::Update()
{
    if (FUpdating)
        return;
    FUpdating = true;
    // A bar takes the skin's sheet when it is first shown, which may change its thickness.
    const auto thickness = [this] { return qMax(FVertical->sizeHint().width(), FHorizontal->sizeHint().height()); };
    int extent = -1;
    for (int pass = 0; pass < 3 && extent != thickness(); ++pass) {
        extent = thickness();
        FView = ScrolledView(FWindow->size(), FDesigned, extent);
        const QSize window = FWindow->size();
        FHorizontal->setRange(0, FView.content.width() - FView.viewport.width());
        FHorizontal->setPageStep(FView.viewport.width());
        FHorizontal->setGeometry(0, FView.viewport.height(), FView.viewport.width(), window.height() - FView.viewport.height());
        FVertical->setRange(0, FView.content.height() - FView.viewport.height());
        FVertical->setPageStep(FView.viewport.height());
        FVertical->setGeometry(FView.viewport.width(), 0, window.width() - FView.viewport.width(), FView.viewport.height());
        for (QScrollBar *bar : {FHorizontal, FVertical}) {
            const bool needed = bar == FHorizontal ? FView.horizontalBar : FView.verticalBar;
            if (needed)
                bar->raise();
            bar->setVisible(needed);
        }
        FCorner->setGeometry(QRect(QPoint(FView.viewport.width(), FView.viewport.height()), window - FView.viewport));
        if (FView.horizontalBar && FView.verticalBar)
            FCorner->raise();
        FCorner->setVisible(FView.horizontalBar && FView.verticalBar);
    }
    FUpdating = false;
}

void TWindowScroller::ScrollTo(QPoint offset)
{
    const QPoint step = offset - FOffset;
    if (step.isNull())
        return;
    FOffset = offset;
    for (QObject *child : FWindow->children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (control && control != FHorizontal && control != FVertical && control != FCorner && !control->isWindow())
            control->move(control->pos() - step);
    }
}

void TWindowScroller::ShowControl(const QWidget *control)
{
    if (!FHorizontal->isVisible() && !FVertical->isVisible())
        return;
    const QRect place(control->mapTo(FWindow, QPoint(0, 0)) + FOffset, control->size());
    const QPoint offset = OffsetShowing(place, FView.viewport, FOffset);
    FHorizontal->setValue(offset.x());
    FVertical->setValue(offset.y());
}
