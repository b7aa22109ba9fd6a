// SPDX-License-Identifier: MIT
// Runs the frame benchmarks and closes with the table they exist for: per-frame time of
// the battle and of the bare Box2D baseline for each N/M, and their ratio. Counters
// are shown as columns unless asked otherwise.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench.h"

namespace {

// Passes everything to the usual console reporter and keeps each benchmark's
// frame_ms: the median when repetitions were asked for, else the single run.
class RatioReporter final : public benchmark::BenchmarkReporter {
public:
    explicit RatioReporter(benchmark::BenchmarkReporter* display) : display_(display) {}

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        display_->ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            auto it = r.counters.find("frame_ms");
            if (it == r.counters.end()) continue;
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            bool single = r.run_type == Run::RT_Iteration;
            if (!median && !single) continue;
            Entry& e = results_[r.run_name.function_name][r.run_name.args];
            auto counter = [&](const char* key) {
                auto c = r.counters.find(key);
                return c == r.counters.end() ? 0.0 : c->second.value;
            };
            if (median || !e.median) e = {it->second.value, median, counter("p50_ms"), counter("p99_ms")};
        }
    }

    void Finalize() override {
        display_->Finalize();
        std::printf("\nTimed frames, all runs (divide a callgrind count over '*timedFrame*' by these)\n");
        for (auto& [name, frames] : bench::timedFrames()) std::printf("%-32s %10lld\n", name.c_str(), static_cast<long long>(frames));
        drawnAgainstFloor();
        auto battle = results_.find("BM_BattleFrame");
        auto base = results_.find("BM_Box2DBaseline");
        if (battle == results_.end()) return;
        const bool haveBase = base != results_.end();
        std::printf("\nPer-frame time, ms (median of repetitions when run with them)\n");
        std::printf("%-10s %12s %12s %8s\n", "N/M", "BattleFrame", "Baseline", "ratio");
        for (auto& [args, b] : battle->second) {
            auto other = haveBase ? base->second.find(args) : battle->second.end();
            if (!haveBase || other == base->second.end() || other->second.ms <= 0.0) {
                std::printf("%-10s %12.3f %12s %8s\n", args.c_str(), b.ms, "-", "-");
                continue;
            }
            std::printf("%-10s %12.3f %12.3f %8.2f\n", args.c_str(), b.ms, other->second.ms, b.ms / other->second.ms);
        }
        // The cost of one more enemy: the time added from N/2 to N enemies (same M),
        // over the enemies added. Linear growth keeps it flat as N grows.
        std::printf("\nCost per added enemy, microseconds (from N/2 to N enemies)\n");
        std::printf("%-10s %12s %12s\n", "N/M", "BattleFrame", "Baseline");
        auto slope = [&](const std::map<std::string, Entry, ByNumbers>& rows, long n, long m, double& out) {
            auto hi = rows.find(std::to_string(n) + "/" + std::to_string(m));
            auto lo = rows.find(std::to_string(n / 2) + "/" + std::to_string(m));
            if (hi == rows.end() || lo == rows.end()) return false;
            out = (hi->second.ms - lo->second.ms) * 1e3 / static_cast<double>(n - n / 2);
            return true;
        };
        std::map<long, double> battleSlope;
        for (auto& [args, b] : battle->second) {
            auto slash = args.find('/');
            long n = std::stol(args.substr(0, slash)), m = std::stol(args.substr(slash + 1));
            double sb = 0.0, sbase = 0.0;
            if (!slope(battle->second, n, m, sb)) continue;
            battleSlope[n] = sb;
            if (haveBase && slope(base->second, n, m, sbase))
                std::printf("%-10s %12.4f %12.4f\n", args.c_str(), sb, sbase);
            else
                std::printf("%-10s %12.4f %12s\n", args.c_str(), sb, "-");
        }
        if (battleSlope.count(1000) && battleSlope.count(4000) && battleSlope[1000] > 0.0)
            std::printf("BattleFrame growth: per added enemy at 4000 / at 1000 = %.2f\n",
                        battleSlope[4000] / battleSlope[1000]);
    }

private:
    // The drawn frame beside the floor of the same drawing (the map copied as the
    // renderer copies it and as many sprites as plain copies, on the same window).
    void drawnAgainstFloor() {
        auto game = results_.find("BM_DrawnFrame");
        auto floor = results_.find("BM_DrawnFloor");
        if (game == results_.end() || floor == results_.end()) return;
        std::printf("\nDrawn frame against the floor of the same renderer, ms (median of repetitions when run with them)\n");
        std::printf("%-10s %10s %10s %8s %10s %10s %8s\n", "N/M", "frame p50", "floor p50", "ratio", "frame p99", "floor p99",
                    "ratio");
        for (auto& [args, g] : game->second) {
            auto f = floor->second.find(args);
            if (f == floor->second.end() || f->second.p50 <= 0.0 || f->second.p99 <= 0.0) continue;
            std::printf("%-10s %10.3f %10.3f %8.2f %10.3f %10.3f %8.2f\n", args.c_str(), g.p50, f->second.p50,
                        g.p50 / f->second.p50, g.p99, f->second.p99, g.p99 / f->second.p99);
        }
    }

    struct Entry {
        double ms = 0.0;
        bool median = false;
        double p50 = 0.0, p99 = 0.0;  // the drawn frames' percentiles
    };
    std::unique_ptr<benchmark::BenchmarkReporter> display_;
    // Keyed by "N/M"; ordered by number, not text, so 250 comes before 1000.
    struct ByNumbers {
        // Compares N, then M, so "250/40" comes before "1000/20"; a key without a slash counts as
        // M 0. Each part must begin with a number, since std::stol throws otherwise.
        bool operator()(const std::string& a, const std::string& b) const {
            auto split = [](const std::string& s) {
                auto slash = s.find('/');
                return std::make_pair(std::stol(s.substr(0, slash)),
                                      slash == std::string::npos ? 0L : std::stol(s.substr(slash + 1)));
            };
            return split(a) < split(b);
        }
    };
    std::map<std::string, std::map<std::string, Entry, ByNumbers>> results_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    bool tabular = false;
    // 28 characters cover the flag's name without its value, so a caller's own =false is also
    // found and left in force.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_counters_tabular", 28) == 0) tabular = true;
    static char tabularOn[] = "--benchmark_counters_tabular=true";
    if (!tabular) args.push_back(tabularOn);
    int count = static_cast<int>(args.size());
    // Takes the flags it knows out of args and lowers count, so whatever remains for the next
    // check is unrecognised.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    bench::registerBattleFrame();
    bench::registerBox2DBaseline();
    bench::registerDrawnFrame();
    // Created after Initialize, because the default reporter is built from the parsed output
    // flags; RatioReporter owns and deletes it.
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
