#pragma once

// What /proc tells about another process: processor time of all its threads in
// nanoseconds (schedstat, far finer than the clock ticks of stat) and its memory.

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>

// Processor time used so far by every thread of `pid`, in nanoseconds.
inline std::int64_t ProcessCpuNs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    std::int64_t total = 0;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = tasks + "/" + entry->d_name + "/schedstat";
        if (FILE *f = std::fopen(path.c_str(), "r")) {
            long long ns = 0;
            if (std::fscanf(f, "%lld", &ns) == 1)
                total += ns;
            std::fclose(f);
        }
    }
    closedir(dir);
    return total;
}

// A "Vm...:" line of /proc/PID/status in bytes (VmRSS, VmHWM), -1 when missing.
inline std::int64_t ProcessMemory(pid_t pid, const char *field)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    std::int64_t bytes = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            bytes = std::atoll(line + length + 1) * 1024;
            break;
        }
    }
    std::fclose(f);
    return bytes;
}
