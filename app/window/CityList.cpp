/*
 * Draws the notice on the empty list's viewport and keeps the accessible description in step with
 * the flag that ShowNotice sets.
 */
#include "app/window/CityList.h"

#include "app/texts/ViewTexts.h"

#include <QPainter>

TCityList::TCityList(QWidget *parent) : QListWidget(parent) {}

void TCityList::ShowNotice(bool shown)
{
    if (shown == FNoticeShown)
        return;
    FNoticeShown = shown;
    setAccessibleDescription(shown ? NoCitiesText() : QString());
    viewport()->update();
}

void TCityList::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    // The count is read at each paint, so rows added while the notice is on replace it without a
    // ShowNotice call.
    if (!FNoticeShown || count() > 0)
        return;
    // In the colours of the items: a skin's sheet gives the list's text and background together.
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const QRect area = viewport()->rect().adjusted(NoticeMargin, NoticeMargin, -NoticeMargin, -NoticeMargin);
    painter.drawText(area, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), NoCitiesText());
}
