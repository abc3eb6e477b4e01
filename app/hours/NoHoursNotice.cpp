#include "app/hours/NoHoursNotice.h"

#include "app/texts/ViewTexts.h"

#include <QLabel>
#include <QVBoxLayout>

QLabel *AddNoHoursNotice(QWidget *list)
{
    auto *notice = new QLabel(NoHoursText(), list);
    notice->setObjectName(QStringLiteral("lblSinHoras"));
    notice->setTextFormat(Qt::PlainText);
    notice->setMargin(16);
    // Drawn as an hour frame is, in the colours its holder carries for the frames: what lies
    // behind the frames has the skin's colours, which need not go with the frames' text.
    notice->setAutoFillBackground(true);
    static_cast<QVBoxLayout *>(list->layout())->insertWidget(0, notice);
    return notice;
}

void ShowNoHoursNotice(QLabel *&notice, QWidget *list, bool shown)
{
    if (!notice && !shown)
        return;
    if (!notice)
        notice = AddNoHoursNotice(list);
    notice->setVisible(shown);
}
