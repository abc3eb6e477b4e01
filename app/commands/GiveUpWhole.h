#pragma once

#include <QString>
#include <functional>

// Runs a command's handler. A command that is given up ends whole: by Esc during one of its
// transfers or the window closing (ETransferCancelled), or on purpose (ECommandGivenUp: whoever
// gave it up has told the user what they need). `undo` then shows again what the window showed
// before the command, and `tell` shows the transfer's reason, if it gave one; a close while that
// box is up has nothing left to end.
void RunGivingUpWhole(const std::function<void()> &handler, const std::function<void()> &undo,
                      const std::function<void(const QString &)> &tell);
