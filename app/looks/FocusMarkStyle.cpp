#include "app/looks/FocusMarkStyle.h"

#include "app/looks/FocusColours.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QWidget>

#include <cmath>

namespace {

// The colour a control stands on: its parent's ground, as a skin's sheet paints it.
QColor GroundOf(const QWidget *widget, const QStyleOption *option)
{
    const QWidget *ground = widget ? widget->parentWidget() : nullptr;
    return ground ? ground->palette().color(ground->backgroundRole()) : option->palette.color(QPalette::Window);
}

} // namespace

TFocusMarkStyle::TFocusMarkStyle(QStyle *base) : QProxyStyle(base) {}

void TFocusMarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (element == PE_IndicatorCheckBox) {
        const QColor ground = GroundOf(widget, option);
        const bool enabled = option->state & State_Enabled;
        const QColor fill = option->palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Base);
        const QColor text = option->palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        const QColor outline = FocusColours::StandingOut(text, ground);
        const QColor mark = FocusColours::StandingOut(text, fill);
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(outline, 1));
        painter->setBrush(fill);
        painter->drawRect(box);
        if (option->state & (State_On | State_NoChange)) {
            const qreal width = std::max<qreal>(1.5, box.width() / 6);
            painter->setPen(QPen(mark, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            const QRectF inner = box.adjusted(box.width() / 5, box.height() / 5, -box.width() / 5, -box.height() / 5);
            if (option->state & State_NoChange) {
                painter->drawLine(QPointF(inner.left(), inner.center().y()), QPointF(inner.right(), inner.center().y()));
            } else {
                QPainterPath tick;
                tick.moveTo(inner.left(), inner.center().y());
                tick.lineTo(inner.left() + inner.width() * 0.4, inner.bottom());
                tick.lineTo(inner.right(), inner.top());
                painter->drawPath(tick);
            }
        }
        painter->restore();
        return;
    }
    if (element == PE_FrameFocusRect && widget) {
        DrawRim(option, option->rect, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TFocusMarkStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // The platform's look marks a focused button by the outline it also gives the default one.
    if (element == CE_PushButton && (option->state & State_HasFocus) && widget)
        DrawRim(option, subElementRect(SE_PushButtonFocusRect, option, widget), painter, widget);
}

void TFocusMarkStyle::DrawRim(const QStyleOption *option, const QRect &place, QPainter *painter,
                              const QWidget *widget) const
{
    // A solid rim a person sees, two pixels wide, in the look's highlight where it stands out:
    // inside a button against the button's face, beside a check box's text against the ground.
    const bool onButton = widget->inherits("QAbstractButton") && !widget->inherits("QCheckBox");
    const QColor behind = onButton ? option->palette.color(QPalette::Button) : GroundOf(widget, option);
    const QColor rim = FocusColours::StandingOut(option->palette.color(QPalette::Highlight), behind);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QRegion ring(place);
    ring -= QRegion(place.adjusted(2, 2, -2, -2));
    painter->setClipRegion(ring);
    painter->fillRect(place, rim);
    painter->restore();
}
