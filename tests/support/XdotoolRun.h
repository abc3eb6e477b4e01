#pragma once

#include <QString>
#include <QStringList>

// One run of xdotool on this program's display (DISPLAY): whether it ended well within 30 s, what
// it printed, and its complaints.
struct TXdotoolRun {
    explicit TXdotoolRun(const QStringList &arguments);

    bool ok = false;
    QString output;
    QString errors;
};
