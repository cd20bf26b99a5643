// The vector levels a benchmark runs each kernel at (every level this
// processor has, through the same switch the tests use) and the medians of
// the repetitions for the tables.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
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

}  // namespace bench_levels
