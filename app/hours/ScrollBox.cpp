#include "app/hours/ScrollBox.h"

#include "app/looks/FocusColours.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
constexpr int FocusMarkWidth = 2;
}

TScrollBox::TScrollBox(QWidget *parent) : QScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    FFocusMark = new QWidget(this);
    FFocusMark->setObjectName(QStringLiteral("FocusMark"));
    FFocusMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    FFocusMark->setAttribute(Qt::WA_NoSystemBackground);
    FFocusMark->installEventFilter(this);
    FFocusMark->hide();
    // Two fingers drawn across the box scroll it, as in any Qt scroll area: the touch goes to the
    // viewport, the only widget in it that takes touches. The gesture is looked for in the
    // viewport's own events only; looked for in those of the widgets inside as well, Qt's gesture
    // filter would run for the dozen events of every widget made in the box.
    viewport()->grabGesture(Qt::PanGesture, Qt::DontStartGestureOnChildren);
}

void TScrollBox::SetLineStep(int pixels)
{
    FLineStep = pixels;
}

bool TScrollBox::viewportEvent(QEvent *event)
{
    // The viewport moves and resizes with the scroll bars and the frame; the rim follows it.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        PlaceFocusMark();
    return QScrollArea::viewportEvent(event);
}

bool TScrollBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FFocusMark && event->type() == QEvent::Paint) {
        PaintFocusMark();
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void TScrollBox::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    case Qt::Key_Up:
        bar->setValue(bar->value() - (FLineStep > 0 ? FLineStep : bar->singleStep()));
        break;
    case Qt::Key_Down:
        bar->setValue(bar->value() + (FLineStep > 0 ? FLineStep : bar->singleStep()));
        break;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    default:
        QScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TScrollBox::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    PlaceFocusMark();
    FFocusMark->show();
    FFocusMark->raise();
}

void TScrollBox::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    FFocusMark->hide();
}

void TScrollBox::PlaceFocusMark()
{
    if (FFocusMark)
        FFocusMark->setGeometry(viewport()->geometry());
}

void TScrollBox::PaintFocusMark()
{
    QPainter painter(FFocusMark);
    const qreal inset = FocusMarkWidth / 2.0;
    // The highlight colour, unless it is too pale for the list behind the mark.
    const QWidget *behind = widget() ? widget() : viewport();
    const QColor mark = FocusColours::StandingOut(palette().color(QPalette::Highlight),
                                                  behind->palette().color(behind->backgroundRole()));
    painter.setPen(QPen(mark, FocusMarkWidth));
    painter.drawRect(QRectF(FFocusMark->rect()).adjusted(inset, inset, -inset, -inset));
}
