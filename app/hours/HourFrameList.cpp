#include "app/hours/HourFrameList.h"

#include "app/hours/FrameHoras.h"

#include <QVBoxLayout>

void FreeHourFrames(QWidget *list, THourFrameList &frames)
{
    // Each widget freed on screen would mark its own area for repainting, and merging the 144
    // areas costs more than freeing them. The list is hidden right after, which marks its whole
    // area at once.
    list->setUpdatesEnabled(false);
    for (const auto &[name, frame] : std::as_const(frames))
        delete frame;
    frames.clear();
    list->hide();
    list->setUpdatesEnabled(true);
}

TfrHoras *AddHourFrame(QWidget *list, THourFrameList &frames)
{
    const auto index = int(frames.size());
    auto *frame = new TfrHoras(list);
    frame->setObjectName(QStringLiteral("Framehoras%1").arg(index));
    static_cast<QVBoxLayout *>(list->layout())->insertWidget(index, frame);
    frames.append({frame->objectName(), frame});
    return frame;
}
