#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant ends the run at once, so the fuzzer keeps the input that broke it.
[[noreturn]] inline void FuzzFail(const char *file, int line, const char *condition, const char *what)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n  %s\n", file, line, what, condition);
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, what)                         \
    do {                                                    \
        if (!(condition))                                   \
            FuzzFail(__FILE__, __LINE__, #condition, what); \
    } while (0)
