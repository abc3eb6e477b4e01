#include "app/window/ShowAtOnce.h"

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
    // Requests that were waiting already are handled first, so that those the holder's widgets
    // make as they are shown are the only ones left, and all of them go in one pass over the
    // queue rather than one pass per widget.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    holder.show();
    if (!holder.isVisible())
        return;
    QCoreApplication::removePostedEvents(nullptr, QEvent::UpdateLater);
    // A widget that paints with the widget under it is repainted with the one that holds it.
    holder.update();
    for (QWidget *widget : holder.findChildren<QWidget *>())
        if (!PaintsWithWidgetUnder(*widget) && widget->isVisible())
            widget->update();
}
