#include "app/looks/StandInStyle.h"

#include <QWidget>

TStandInStyle::TStandInStyle(QStyle *base, const QWidget *target, const QWidget *standIn)
    : QProxyStyle(base), FTarget(target), FStandIn(standIn)
{
}

const QStyle *TStandInStyle::Answering(const QWidget *&widget) const
{
    if (!widget || widget != FTarget || !FStandIn)
        return nullptr;
    widget = FStandIn;
    return FStandIn->style();
}

void TStandInStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (const QStyle *style = Answering(widget))
        style->drawPrimitive(element, option, painter, widget);
    else
        QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TStandInStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    if (const QStyle *style = Answering(widget))
        style->drawControl(element, option, painter, widget);
    else
        QProxyStyle::drawControl(element, option, painter, widget);
}

void TStandInStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                       QPainter *painter, const QWidget *widget) const
{
    if (const QStyle *style = Answering(widget))
        style->drawComplexControl(control, option, painter, widget);
    else
        QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect TStandInStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    if (const QStyle *style = Answering(widget))
        return style->subElementRect(element, option, widget);
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect TStandInStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                    SubControl subControl, const QWidget *widget) const
{
    if (const QStyle *style = Answering(widget))
        return style->subControlRect(control, option, subControl, widget);
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

// Has to follow the same style as subControlRect and drawComplexControl, or a click would be
// matched against parts placed elsewhere than where they are drawn.
QStyle::SubControl TStandInStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                        const QPoint &pos, const QWidget *widget) const
{
    if (const QStyle *style = Answering(widget))
        return style->hitTestComplexControl(control, option, pos, widget);
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}

QSize TStandInStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                      const QWidget *widget) const
{
    if (const QStyle *style = Answering(widget))
        return style->sizeFromContents(type, option, size, widget);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int TStandInStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (const QStyle *style = Answering(widget))
        return style->pixelMetric(metric, option, widget);
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int TStandInStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returnData) const
{
    if (const QStyle *style = Answering(widget))
        return style->styleHint(hint, option, widget, returnData);
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
