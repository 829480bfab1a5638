// Measures how long one unit of the pacing pause (factor 1, 100000 steps) takes in
// wall time at three line speeds, next to the unit it is meant to last.
// Usage: bench_pacing_unit [--smoke]   (--smoke: one run per speed)

#include "device/Pacing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(std::chrono::nanoseconds ns)
{
    return double(ns.count()) / 1e6;
}

// Stands in for the port's receive-buffer check during a pause.
void CountIdle(void *context)
{
    ++*static_cast<long *>(context);
}

}  // namespace

int main(int argc, char **argv)
{
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int runs = smoke ? 1 : 20;
    const std::int64_t bound = PacingBound(1);

    std::printf("pacing unit, factor 1 (%lld steps), %d run(s) per speed\n", static_cast<long long>(bound),
                runs);
    std::printf("%8s %12s %12s %12s %12s %12s %10s\n", "baud", "expected ms", "min ms", "median ms", "max ms",
                "worst +ms", "idle/run");

    int failures = 0;
    for (const int baud : {1200, 9600, 115200}) {
        const std::chrono::nanoseconds unit = PacingUnit(baud);
        std::vector<std::chrono::nanoseconds> times;
        long idleCalls = 0;
        for (int run = 0; run < runs; ++run) {
            const auto start = Clock::now();
            const std::int64_t counted = CountPacingSteps(bound, unit, CountIdle, &idleCalls);
            times.push_back(Clock::now() - start);
            if (counted != bound)
                ++failures;
        }
        std::sort(times.begin(), times.end());
        std::printf("%8d %12.3f %12.3f %12.3f %12.3f %12.3f %10ld\n", baud, Milliseconds(unit),
                    Milliseconds(times.front()), Milliseconds(times[times.size() / 2]),
                    Milliseconds(times.back()), Milliseconds(times.back() - unit), idleCalls / runs);
    }
    if (failures != 0) {
        std::fprintf(stderr, "Could not count the full bound (%d run(s) stopped short)\n", failures);
        return 1;
    }
    return 0;
}
