/*
 * Turns the two exceptions that end a command into a call of undo, then tell; any other exception
 * passes through with neither called.
 */
#include "app/commands/GiveUpWhole.h"

#include "app/commands/CommandGivenUp.h"
#include "service/HttpClient.h"

void RunGivingUpWhole(const std::function<void()> &handler, const std::function<void()> &undo,
                      const std::function<void(const QString &)> &tell)
{
    QString cancelled;
    try {
        handler();
        return;
    } catch (const ETransferCancelled &failure) {
        cancelled = failure.Message();
    } catch (const ECommandGivenUp &) {
    }
    undo();
    // Still empty after ECommandGivenUp, so tell is skipped then.
    if (cancelled.isEmpty())
        return;
    try {
        tell(cancelled);
    } catch (const ECommandGivenUp &) {
    }
}
