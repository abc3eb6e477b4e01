/*
 * Keeps one pointer per thread, so a wait set in one thread never shows in another.
 */
#include "service/TransferWait.h"

namespace {

thread_local ITransferWait *gTransferWait = nullptr;

} // namespace

ITransferWait *TransferWait()
{
    return gTransferWait;
}

ITransferWait *SetTransferWait(ITransferWait *wait)
{
    ITransferWait *previous = gTransferWait;
    gTransferWait = wait;
    return previous;
}
