#pragma once

#include <cstdio>
#include <exception>

// Runs a benchmark's body; a failure it cannot go on from is printed with the benchmark's name
// and ends the run with status 1, rather than leaving std::terminate to abort without a word.
inline int RunBenchmark(const char *name, int argc, char **argv, int (*body)(int, char **)) noexcept
{
    try {
        return body(argc, argv);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unknown failure\n", name);
    }
    return 1;
}
