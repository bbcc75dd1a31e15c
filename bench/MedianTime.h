#pragma once

// The side-by-side measures the benchmarks print before their own runs: the median time of a number of rounds.
#include <algorithm>
#include <chrono>
#include <vector>

namespace tessary::bench {

// The median in milliseconds of `rounds` runs of `work` (`prepare` runs untimed before each).
template<typename Prepare, typename Work>
double medianMilliseconds(int rounds, Prepare prepare, Work work)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The same with nothing to prepare.
template<typename Work>
double medianMilliseconds(int rounds, Work work)
{
    return medianMilliseconds(rounds, [] {}, work);
}

} // namespace tessary::bench
