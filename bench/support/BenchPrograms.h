#pragma once

// The programs that the benchmarks of real windows start: a private X server, and Brisora on it
// with an environment of its own.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char **environ;

// Starts a program, its standard output on `stdoutFd` (/dev/null when -1) and its standard error
// on /dev/null. The process id, or -1 with `error` set.
inline pid_t SpawnProgram(const std::vector<std::string> &arguments, const std::vector<std::string> &environment,
                          int &error, int stdoutFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char *> argv, envp;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : environment)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

inline std::vector<std::string> ProcessEnvironment()
{
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e)
        environment.emplace_back(*e);
    return environment;
}

// Xvfb (no TCP, no reset) with one screen of `screen` ("1280x1024x24"), on a free display that it
// picks and reports itself. The display's name (":N"), or "" when it did not start within 30 s.
// `pid` is the server's process, -1 when it could not be started.
inline std::string StartXvfb(const std::string &screen, pid_t &pid)
{
    pid = -1;
    int displayPipe[2];
    if (pipe(displayPipe) != 0)
        return {};
    int error = 0;
    pid = SpawnProgram({"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", screen, "-nolisten",
                        "tcp", "-noreset"},
                       ProcessEnvironment(), error);
    close(displayPipe[1]);
    std::string number;
    char buffer[32];
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pid > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < limit) {
        pollfd p{displayPipe[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = read(displayPipe[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, size_t(n));
    }
    close(displayPipe[0]);
    if (number.find('\n') == std::string::npos)
        return {};
    std::string display = ":";
    display.append(number, 0, number.find('\n'));
    return display;
}

// Brisora's environment on `display` against the service at `serviceUrl`: this process's, without
// a display, Qt platform, configuration folder or Brisora setting of its own, with `configHome` as
// the configuration folder and a made-up service key.
inline std::vector<std::string> BrisoraEnvironment(const std::string &display, const std::string &configHome,
                                                   const std::string &serviceUrl)
{
    std::vector<std::string> environment;
    for (const std::string &entry : ProcessEnvironment()) {
        bool keep = true;
        for (const char *drop : {"DISPLAY=", "QT_QPA_PLATFORM=", "XDG_CONFIG_HOME=", "BRISORA_", "WAYLAND_DISPLAY="})
            keep = keep && entry.rfind(drop, 0) != 0;
        if (keep)
            environment.push_back(entry);
    }
    environment.push_back("DISPLAY=" + display);
    environment.push_back("XDG_CONFIG_HOME=" + configHome);
    environment.push_back("BRISORA_SERVICE_URL=" + serviceUrl);
    environment.push_back("BRISORA_ICON_URL=" + serviceUrl);
    environment.push_back("BRISORA_SERVICE_KEY=0123456789abcdef0123456789abcdef");
    return environment;
}
