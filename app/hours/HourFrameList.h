#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QWidget;
class TfrHoras;

// The hour frames an hour list shows, as (name, frame) pairs in creation order. The pairs refer
// to the frames; the list widget owns them.
using THourFrameList = QList<QPair<QString, TfrHoras *>>;

// Every frame of `frames` freed and the list emptied; the list widget `list` is left hidden.
void FreeHourFrames(QWidget *list, THourFrameList &frames);
// The next frame, "Framehoras<n>", placed in `list` after the others and added to `frames`.
TfrHoras *AddHourFrame(QWidget *list, THourFrameList &frames);
