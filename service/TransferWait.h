#pragma once

// What a thread does while one of its transfers waits for the network. The window's thread
// keeps its window painting this way; a thread that sets nothing just waits.
class ITransferWait {
public:
    virtual ~ITransferWait() = default;
    // Called when a transfer is about to start and then every few milliseconds until it ends.
    // False gives the transfer up: it fails with "Operación cancelada." (TransferCancelledMessage).
    virtual bool KeepWaiting() = 0;
};

// The calling thread's wait, or nullptr.
ITransferWait *TransferWait();
// Makes `wait` the calling thread's wait (nullptr: none) and gives back the one it replaces.
ITransferWait *SetTransferWait(ITransferWait *wait);

// The message of a transfer that its wait gave up.
inline constexpr char16_t TransferCancelledMessage[] = u"Operación cancelada.";
