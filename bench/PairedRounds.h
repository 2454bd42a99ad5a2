#pragma once
// A path and its peer timed in alternating rounds inside one benchmark, so that a
// busy machine slows both alike and a filtered run still has its peer. Reports the
// minimum and the median of each and the ratios between them. Rounds are timed by
// the thread's processor time: on a machine shared with other work the wall clock
// mostly measures the waiting.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>
#include <string>
#include <vector>

struct TPairedRounds {
    std::vector<double> path; // seconds a round
    std::vector<double> peer;

    static double ThreadSeconds()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }

    template <typename TWork>
    static double Time(TWork&& work)
    {
        double start = ThreadSeconds();
        work();
        return ThreadSeconds() - start;
    }

    // Odd rounds run the peer first, so neither side always gets the warmer cache.
    template <typename TPath, typename TPeer>
    void Round(TPath&& runPath, TPeer&& runPeer)
    {
        if (path.size() % 2 == 0) {
            path.push_back(Time(runPath));
            peer.push_back(Time(runPeer));
        } else {
            peer.push_back(Time(runPeer));
            path.push_back(Time(runPath));
        }
    }

    static double Min(std::vector<double> values) { return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end()); }
    static double Median(std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    // `name`_median and `name`_min: the path's time over the peer's (timeRatio) or
    // the path's speed over the peer's (otherwise); plus both medians in milliseconds.
    void Report(benchmark::State& state, const std::string& name, bool timeRatio) const
    {
        double pathMedian = Median(path), peerMedian = Median(peer);
        double pathMin = Min(path), peerMin = Min(peer);
        auto ratio = [&](double p, double q) {
            if (p <= 0 || q <= 0)
                return 0.0;
            return timeRatio ? p / q : q / p;
        };
        state.counters[name + "_median"] = ratio(pathMedian, peerMedian);
        state.counters[name + "_min"] = ratio(pathMin, peerMin);
        state.counters["ms_median"] = pathMedian * 1e3;
        state.counters["peer_ms_median"] = peerMedian * 1e3;
    }
};
