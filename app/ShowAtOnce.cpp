#include "ShowAtOnce.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

bool PaintsWithWidgetUnder(const QWidget &widget)
{
    return !widget.isWindow() && !widget.autoFillBackground() && !widget.testAttribute(Qt::WA_OpaquePaintEvent)
           && !widget.testAttribute(Qt::WA_PaintOnScreen) && !widget.testAttribute(Qt::WA_NativeWindow)
           && !widget.graphicsEffect();
}

void ShowAtOnce(QWidget &holder)
{
    if (holder.isVisible())
        return;
    holder.show();
    if (!holder.isVisible())
        return;
    // Every widget inside was shown with the holder and asked for its own repaint; the one that
    // holds a widget painting with the widget under it repaints that widget's area too.
    for (QWidget *widget : holder.findChildren<QWidget *>())
        if (PaintsWithWidgetUnder(*widget) && widget->isVisible())
            QCoreApplication::removePostedEvents(widget, QEvent::UpdateLater);
}
