#pragma once

#include <QScrollArea>

// A scroll area that the keyboard scrolls: Page Up/Down by a page, the arrows by a line, Home
// and End to either end. While it has the focus, a rim in the highlight colour lies over its
// contents, which fill it from edge to edge and would hide a frame drawn beneath them.
class TScrollBox : public QScrollArea {
    Q_OBJECT

public:
    explicit TScrollBox(QWidget *parent = nullptr);

    // The distance an arrow key scrolls.
    void SetLineStep(int pixels);

protected:
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void PlaceFocusMark();
    void PaintFocusMark();

    QWidget *FFocusMark = nullptr;
    int FLineStep = 0;
};
