#include "ChildRun.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tamvero::bench {
namespace {

// Fixed-size answer of the launcher.
struct Answer {
    int spawnError = 0;  // errno of posix_spawn, 0 when started
    int status = 0;      // from wait4
    double seconds = 0;
    std::int64_t peakRssBytes = 0;
};

int gToLauncher = -1;
int gFromLauncher = -1;
std::int64_t gLauncherRss = -1;

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t OwnRssBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    std::int64_t kib = 0;
    while (status >> key) {
        if (key == "VmRSS:" && status >> kib)
            return kib * 1024;
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// The launcher: reads "count, then length and bytes of each argument",
// spawns, waits, answers; ends when the benchmark closes the pipe.
[[noreturn]] void Serve(int in, int out)
{
    const std::int64_t rss = OwnRssBytes();
    WriteAll(out, &rss, sizeof rss);
    for (;;) {
        std::uint32_t count = 0;
        if (!ReadAll(in, &count, sizeof count))
            _exit(0);
        std::vector<std::string> args(count);
        for (std::string& arg : args) {
            std::uint32_t length = 0;
            if (!ReadAll(in, &length, sizeof length))
                _exit(1);
            arg.resize(length);
            if (!ReadAll(in, arg.data(), length))
                _exit(1);
        }
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        Answer answer;
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        answer.spawnError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (answer.spawnError == 0) {
            rusage usage{};
            if (wait4(pid, &answer.status, 0, &usage) != pid)
                answer.spawnError = errno;
            answer.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            answer.peakRssBytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // in KiB
        }
        if (!WriteAll(out, &answer, sizeof answer))
            _exit(1);
    }
}

}  // namespace

void StartLauncher()
{
    int toLauncher[2];
    int fromLauncher[2];
    if (pipe2(toLauncher, O_CLOEXEC) != 0 || pipe2(fromLauncher, O_CLOEXEC) != 0)
        return;
    const pid_t pid = fork();
    if (pid < 0)
        return;
    if (pid == 0) {
        close(toLauncher[1]);
        close(fromLauncher[0]);
        Serve(toLauncher[0], fromLauncher[1]);
    }
    close(toLauncher[0]);
    close(fromLauncher[1]);
    gToLauncher = toLauncher[1];
    gFromLauncher = fromLauncher[0];
    if (!ReadAll(gFromLauncher, &gLauncherRss, sizeof gLauncherRss))
        gLauncherRss = -1;
}

std::int64_t LauncherRssBytes() { return gLauncherRss; }

ChildResult RunChild(const std::vector<std::string>& args)
{
    ChildResult result;
    if (gToLauncher < 0) {
        result.error = "the launcher process did not start";
        return result;
    }
    const auto count = static_cast<std::uint32_t>(args.size());
    bool sent = WriteAll(gToLauncher, &count, sizeof count);
    for (const std::string& arg : args) {
        const auto length = static_cast<std::uint32_t>(arg.size());
        sent = sent && WriteAll(gToLauncher, &length, sizeof length) &&
               WriteAll(gToLauncher, arg.data(), arg.size());
    }
    Answer answer;
    if (!sent || !ReadAll(gFromLauncher, &answer, sizeof answer)) {
        result.error = "the launcher process stopped";
        return result;
    }
    if (answer.spawnError != 0) {
        result.error = "cannot run " + args.front() + ": " + std::strerror(answer.spawnError);
        return result;
    }
    result.seconds = answer.seconds;
    result.peakRssBytes = answer.peakRssBytes;
    result.ok = WIFEXITED(answer.status) && WEXITSTATUS(answer.status) == 0;
    if (!result.ok)
        result.error = args.front() + " failed (wait status " + std::to_string(answer.status) + ")";
    return result;
}

}  // namespace tamvero::bench
