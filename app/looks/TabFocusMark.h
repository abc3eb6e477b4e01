#pragma once

#include <QObject>

class QTabBar;
class QWidget;

// A rim around the current tab while its tab row has the focus, for the platform's own look:
// that look marks a focused tab with a tint and a faint, half-transparent line that a person
// hardly sees. A skin's sheet draws its own mark, and this one then stays hidden.
class TTabFocusMark final : public QObject {
public:
    explicit TTabFocusMark(QTabBar *row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Update();
    void Paint();

    QTabBar *FRow;
    QWidget *FMark;
};
