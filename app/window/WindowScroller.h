#pragma once

#include "app/window/WindowRules.h"

#include <QObject>
#include <QPoint>
#include <QSize>

class QScrollBar;
class QWidget;

// Keeps a window whose controls have fixed places usable on a screen smaller than its designed
// size. The window may be made as small as the screen's free area allows (never smaller than its
// designed size where the screen has room), and opens no larger than that area (the user may make it larger afterwards). Below the designed
// size, scroll bars along its bottom and right edges scroll the controls, as the wheel does and as
// the focus moving to a control out of sight does; at the designed size and above there are none,
// and the controls lie where the layout put them.
class TWindowScroller : public QObject {
public:
    TWindowScroller(QWidget *window, QSize designed);

    // The size the controls are laid out for: the window's, at least the designed size.
    QSize ContentSize() const { return FView.content; }
    // How far the controls are scrolled: a control at `p` in the layout lies at `p - Offset()`.
    QPoint Offset() const { return FOffset; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The minimum size for the window's screen; with `resize`, the window shrunk into its free area.
    void FitToScreen(bool resize);
    void WatchScreen();
    void Update();
    void ScrollTo(QPoint offset);
    void ShowControl(const QWidget *control);

    QWidget *FWindow;
    QSize FDesigned;
    QScrollBar *FHorizontal;
    QScrollBar *FVertical;
    QWidget *FCorner;
    TScrolledView FView;
    QPoint FOffset;
    bool FUpdating = false;
    bool FScreenWatched = false;
    // The window has opened with its frame, at a size that fits the screen.
    bool FOpened = false;
};
