#pragma once

#include <QProxyStyle>

// The style of a dialog's check box and buttons: a check box's box and mark, and the focus mark
// of both, in colours that stand 3:1 or more against what lies behind each, in every look. The
// looks' own boxes take their outline from the window's colour, which leaves it faint on a dark
// ground; their focus mark is half transparent, and on the default button the same as its
// default look. What a skin's sheet says of these controls still comes first.
class TFocusMarkStyle final : public QProxyStyle {
public:
    // `base` becomes the proxy's own (QProxyStyle deletes it); none: the application's style.
    explicit TFocusMarkStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;

private:
    void DrawRim(const QStyleOption *option, const QRect &place, QPainter *painter, const QWidget *widget) const;
};
