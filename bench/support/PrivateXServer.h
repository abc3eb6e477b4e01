#pragma once

// A private X server (Xvfb) for a benchmark that measures a real window: started on a display it
// picks itself, stopped with the object. Header only, for the benchmarks that need one.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

extern char **environ;

class TPrivateXServer {
public:
    // Starts Xvfb with one screen of the given size; Display() is empty when it did not start.
    explicit TPrivateXServer(const std::string &screen = "1280x1024x24")
    {
        int reported[2];
        if (pipe(reported) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string fd = std::to_string(reported[1]);
        const char *argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                              "-nolisten", "tcp", "-noreset", nullptr};
        if (posix_spawnp(&FPid, "Xvfb", &actions, nullptr, const_cast<char **>(argv), environ) != 0)
            FPid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(reported[1]);
        std::string number;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (FPid && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < limit) {
            pollfd p{reported[0], POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0)
                continue;
            char buffer[32];
            const ssize_t n = read(reported[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, size_t(n));
        }
        close(reported[0]);
        if (number.find('\n') != std::string::npos)
            FDisplay = ":" + number.substr(0, number.find('\n'));
    }
    ~TPrivateXServer()
    {
        if (FPid) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    TPrivateXServer(const TPrivateXServer &) = delete;
    TPrivateXServer &operator=(const TPrivateXServer &) = delete;

    const std::string &Display() const { return FDisplay; }

private:
    pid_t FPid = 0;
    std::string FDisplay;
};
