// Preloaded (LD_PRELOAD) into a process under test to stand for what happens to a file while the
// process waits for the disk: at the fsync of a regular file, FSYNC_HOOK=kill ends the process with
// SIGKILL, as a power cut or the OOM killer would; FSYNC_HOOK=run runs the shell command in
// FSYNC_HOOK_COMMAND first, for the first FSYNC_HOOK_TIMES such calls (1 when unset).
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char *hookMode = nullptr;
char *hookCommand = nullptr;
long hookTimes = 1;

__attribute__((constructor)) void TakeHookSettings()
{
    const char *mode = getenv("FSYNC_HOOK");
    const char *command = getenv("FSYNC_HOOK_COMMAND");
    const char *times = getenv("FSYNC_HOOK_TIMES");
    hookMode = mode ? strdup(mode) : nullptr;
    hookCommand = command ? strdup(command) : nullptr;
    if (times)
        hookTimes = std::strtol(times, nullptr, 10);
    // The commands it runs are not hooked themselves.
    unsetenv("LD_PRELOAD");
}

} // namespace

extern "C" int fsync(int fd)
{
    using TFsync = int (*)(int);
    static const auto realFsync = reinterpret_cast<TFsync>(dlsym(RTLD_NEXT, "fsync"));
    struct stat info {};
    if (hookMode && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (strcmp(hookMode, "kill") == 0)
            std::raise(SIGKILL);
        if (strcmp(hookMode, "run") == 0 && hookCommand && hookTimes > 0) {
            --hookTimes;
            if (std::system(hookCommand) != 0)
                std::abort();
        }
    }
    return realFsync(fd);
}
