#pragma once

// The wait cursor for as long as a command runs. A command that another runs (the next hours
// of the city data command) keeps the cursor it finds: each change of cursor is a request to the
// window system for every window of the program.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;

private:
    static inline int Depth = 0;
};
