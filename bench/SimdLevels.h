// The vector levels a benchmark runs each kernel at (every level this
// processor has, through the same switch the tests use) and the medians of
// the repetitions for the tables.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "LibDx/CpuFeatures.h"

namespace bench_levels {

inline std::vector<u32> Levels() {
  std::vector<u32> levels;
  for (u32 level = kSimdNone; level <= GetSupportedSimdLevel(); ++level) levels.push_back(level);
  return levels;
}

// The level whose figure decides a target: AVX2, the level most players'
// processors have (or the highest below it on a processor without).
inline u32 TargetLevel() { return std::min<u32>(kSimdAvx2, GetSupportedSimdLevel()); }

// Runs the scope at one level and puts the processor's own back after it.
class ScopedLevel {
 public:
  explicit ScopedLevel(u32 level) { SetSimdLevel(level); }
  ~ScopedLevel() { SetSimdLevel(GetSupportedSimdLevel()); }
  ScopedLevel(const ScopedLevel&) = delete;
  ScopedLevel& operator=(const ScopedLevel&) = delete;
};

// Registers a benchmark once per level, the level as its argument.
inline void AtEveryLevel(benchmark::internal::Benchmark* b) {
  for (u32 level : Levels()) b->Arg(level);
}

inline std::string At(const std::string& name, u32 level) { return name + "@" + SimdLevelName(level); }

// Every repetition's figure by benchmark name; the tables print medians.
class Samples {
 public:
  void Add(const std::string& name, double v) { m_values[name].push_back(v); }
  bool Median(const std::string& name, double* out) const {
    auto it = m_values.find(name);
    if (it == m_values.end() || it->second.empty()) return false;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    *out = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return true;
  }
  size_t Count(const std::string& name) const {
    auto it = m_values.find(name);
    return it == m_values.end() ? 0 : it->second.size();
  }

 private:
  std::map<std::string, std::vector<double>> m_values;
};

// Records each repetition (not the aggregates) as the console shows it.
template <class Pick>
class SampleReporter : public benchmark::ConsoleReporter {
 public:
  SampleReporter(Samples* samples, Pick pick) : m_samples(samples), m_pick(pick) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      double v;
      if (r.run_type == Run::RT_Iteration && r.iterations > 0 && m_pick(r, &v)) m_samples->Add(r.run_name.str(), v);
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  Samples* m_samples;
  Pick m_pick;
};

// A benchmark's "ratio" counter by row and level, printed as one table of
// medians whose target is judged at TargetLevel(). Rows keep the order in
// which they were first seen; a row without a target (0) shows "-".
class RatioTable {
 public:
  void Add(const std::string& row, double target, u32 level, double ratio) {
    if (m_targets.emplace(row, target).second) m_order.push_back(row);
    m_samples.Add(At(row, level), ratio);
  }
  // Prints the table under the title; returns the number of targets missed.
  int Print(const char* title) const {
    if (m_order.empty()) return 0;
    const u32 targetLevel = TargetLevel();
    std::printf("\n%s, median of the repetitions; a target is judged at %s\n", title, SimdLevelName(targetLevel));
    std::printf("%-26s", "");
    for (u32 level : Levels()) std::printf(" %10s", SimdLevelName(level));
    std::printf(" %7s\n", "target");
    int misses = 0;
    for (const std::string& row : m_order) {
      std::printf("%-26s", row.c_str());
      double atTarget = -1;
      for (u32 level : Levels()) {
        double v;
        if (m_samples.Median(At(row, level), &v)) {
          std::printf(" %10.2f", v);
          if (level == targetLevel) atTarget = v;
        } else {
          std::printf(" %10s", "-");
        }
      }
      const double target = m_targets.at(row);
      if (target <= 0) {
        std::printf(" %7s\n", "-");
      } else if (atTarget < 0) {
        std::printf(" %7g ?\n", target);
      } else {
        misses += atTarget > target;
        std::printf(" %7g %s\n", target, atTarget <= target ? "ok" : "MISS");
      }
    }
    std::printf("%d target(s) missed at %s\n", misses, SimdLevelName(targetLevel));
    return misses;
  }

 private:
  std::vector<std::string> m_order;
  std::map<std::string, double> m_targets;
  Samples m_samples;
};

// A repetition's figures for the table: its ratio, the level it ran at and
// its target (0: a figure given beside the targets).
inline void SetRatioCounters(benchmark::State& state, u32 level, double target, double ratio) {
  state.counters["ratio"] = ratio;
  state.counters["level"] = level;
  state.counters["target"] = target;
}

// Reports as the console does and files each reported repetition in the
// table under the benchmark's name without "BM_"; the runs that only size the
// iteration count are never reported, so they never count.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(RatioTable* table) : m_table(table) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      const auto ratio = r.counters.find("ratio"), level = r.counters.find("level");
      if (ratio == r.counters.end() || level == r.counters.end()) continue;
      const auto target = r.counters.find("target");
      std::string row = r.run_name.function_name;
      if (row.rfind("BM_", 0) == 0) row.erase(0, 3);
      m_table->Add(row, target == r.counters.end() ? 0 : target->second.value,
                   static_cast<u32>(level->second.value), ratio->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  RatioTable* m_table;
};

// The main of a benchmark program with a ratio table: runs the benchmarks
// asked for through a RatioReporter and prints the table under the title.
inline int RunWithRatioTable(int argc, char** argv, const char* title) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioTable table;
  RatioReporter reporter(&table);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  table.Print(title);
  return 0;
}

}  // namespace bench_levels
