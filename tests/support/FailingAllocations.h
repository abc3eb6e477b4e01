#pragma once

#include <cstddef>

// While one lives, every `operator new` of this program asked for `from` bytes or more throws
// std::bad_alloc, as when memory runs out in the middle of a large piece of work; smaller ones go
// through, so that what the program does next can run. Qt's containers of characters and bytes
// (QString, QByteArray) take their memory with malloc and are not refused. One at a time.
class TFailingAllocations {
public:
    explicit TFailingAllocations(std::size_t from);
    ~TFailingAllocations();
    TFailingAllocations(const TFailingAllocations &) = delete;
    TFailingAllocations &operator=(const TFailingAllocations &) = delete;

    // How many allocations have been refused since this one was made.
    static int Refused();
};
