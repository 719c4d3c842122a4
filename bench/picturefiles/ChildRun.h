#pragma once
// Runs another program and measures its wall time and peak resident set.
//
// The kernel counts into a child's peak resident set the memory of the
// process that called exec, which for a child spawned from here would be the
// whole benchmark (Qt's pictures included). So the children are spawned by a
// small launcher process, forked before the benchmark grows; a child's peak
// below the launcher's own size reads as that size (LauncherRssBytes).

#include <cstdint>
#include <string>
#include <vector>

namespace tamvero::bench {

struct ChildResult {
    bool ok = false;  // started and exited with status 0
    std::string error;
    double seconds = 0;
    std::int64_t peakRssBytes = 0;
};

// Forks the launcher. Call first thing in main, before any threads.
void StartLauncher();

// The launcher's resident set when it started, -1 when unknown.
std::int64_t LauncherRssBytes();

// Runs args[0] (a path) with args, its standard output sent to /dev/null.
ChildResult RunChild(const std::vector<std::string>& args);

}  // namespace tamvero::bench
