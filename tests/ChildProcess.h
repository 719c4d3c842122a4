#pragma once
// Running part of a test in a child process: with a time limit, so that code
// that blocks fails its test instead of hanging the run, or as another user,
// so that a test run as root can meet a refused permission. POSIX only.

#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace childtest {

// Runs `body` in a child process and returns what it returned. A child that
// outlives `seconds` is ended by SIGALRM, which the result then says.
inline std::string InChild(const std::function<std::string()>& body, unsigned seconds = 20)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(seconds);
        const std::string result = body();
        const ssize_t ignored = ::write(fds[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return "child ended by signal " + std::to_string(WTERMSIG(status));
    return result;
}

// Turns the calling child into user `uid` with primary group `gid` and the
// supplementary `groups`; ends it when that is refused.
inline void BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {})
{
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        ::_exit(3);
}

// In a child run as root: go on as nobody, whom permissions bind.
inline void DropRoot() { BecomeUser(65534, 65534); }

}  // namespace childtest
