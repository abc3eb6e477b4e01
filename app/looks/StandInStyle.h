#pragma once

#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

// The style of one widget that answers as the style of another, stand-in widget answers for that
// stand-in: what the widget asks of its style about itself (its frame, its parts' places, its
// measures) is asked of the stand-in's style about the stand-in. Questions about other widgets
// go to the base style.
class TStandInStyle : public QProxyStyle {
public:
    // `base` becomes the proxy's own (QProxyStyle deletes it).
    TStandInStyle(QStyle *base, const QWidget *target, const QWidget *standIn);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option, const QPoint &pos,
                                     const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;

private:
    // The stand-in's style when `widget` is the target (and `widget` then the stand-in).
    const QStyle *Answering(const QWidget *&widget) const;

    const QWidget *FTarget;
    QPointer<const QWidget> FStandIn;
};
