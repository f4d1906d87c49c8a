// A console reporter that also remembers each benchmark's time per iteration, so a
// benchmark program can print how corvex compares with its peer in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace cvxbench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Time of the benchmark called `name` (its arguments and options, after '/', ignored).
    double time(const std::string& name) const {
        for (const auto& [key, t] : times_)
            if (key == name || key.rfind(name + "/", 0) == 0) return t;
        return 0.0;
    }
    // Prints "label: ours / peer = ratio (target <= limit)" and returns whether it holds; a
    // limit of 0 or below prints the ratio alone (no target).
    bool printRatio(const char* label, const std::string& ours, const std::string& peer,
                    double limit) const {
        const double a = time(ours), b = time(peer);
        const double ratio = b > 0 ? a / b : 0.0;
        if (limit <= 0) {
            std::printf("%s: %s / %s = %.3f\n", label, ours.c_str(), peer.c_str(), ratio);
            return true;
        }
        std::printf("%s: %s / %s = %.3f (target <= %.2f)%s\n", label, ours.c_str(), peer.c_str(),
                    ratio, limit, ratio <= limit ? "" : "  MISSED");
        return ratio <= limit;
    }

  private:
    std::map<std::string, double> times_;
};

} // namespace cvxbench
