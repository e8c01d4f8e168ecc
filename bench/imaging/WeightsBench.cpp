// SPDX-License-Identifier: GPL-3.0-or-later
// The bilinear fit's weights for a 5472 x 3648 photograph fitted to 1400 x 933: every distinct
// column fraction for every row whose fraction differs, as the fit computes them. Extended is the
// software extended computation alone (what WebAssembly and ARM ran before); Fast is the exact
// double-double path with that computation only where it cannot decide; the x87 unit's are beside
// them. After the table: each one's time as a multiple of the software extended one's, same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "imaging/BilinearWeights.h"

namespace kv {
namespace {

std::vector<double> Fractions(int source, int length) {
  std::vector<double> out;
  for (int k = 0; k < length; ++k) {
    double pos = SoftExtended::Ratio(int64_t(k) * source, length).ToDouble();
    if (pos > source - 1) pos = source - 1;
    out.push_back(pos - int(pos));
  }
  std::vector<double> rows = out;  // one entry per row whose fraction differs from the last
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

template <void (*Weights)(double, double, double*)>
void Run(benchmark::State& state) {
  static const std::vector<double> rows = Fractions(3648, 933);
  static std::vector<double> columns = [] {
    std::vector<double> c = Fractions(5472, 1400);
    std::sort(c.begin(), c.end());
    c.erase(std::unique(c.begin(), c.end()), c.end());
    return c;
  }();
  std::vector<double> w(4 * columns.size());
  for (auto _ : state) {
    for (const double fy : rows)
      for (size_t k = 0; k < columns.size(); ++k) Weights(fy, columns[k], &w[4 * k]);
    benchmark::DoNotOptimize(w.data());
  }
  state.counters["calls"] = double(rows.size() * columns.size());
}

BENCHMARK(Run<bilinear::ExtendedWeights<SoftExtended>>)
    ->Name("Extended_software")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(Run<bilinear::PixelWeights<SoftExtended>>)
    ->Name("Fast_then_software")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
#if KV_HAS_NATIVE_EXTENDED
void FastThenNative(double fy, double fx, double* w) {
  if (!bilinear::FastWeights(fy, fx, w)) bilinear::ExtendedWeights<NativeExtended>(fy, fx, w);
}
BENCHMARK(Run<bilinear::ExtendedWeights<NativeExtended>>)
    ->Name("Extended_x87")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(Run<FastThenNative>)
    ->Name("Fast_then_x87")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
#endif

// The median of each benchmark's repetitions, and its ratio to the software extended one's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
        times_[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                     double(run.iterations));
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::map<std::string, double> median;
    for (auto& [name, t] : times_) {
      std::sort(t.begin(), t.end());
      median[name] = t[t.size() / 2];
    }
    const double base = median["Extended_software"];
    for (const auto& [name, m] : median)
      std::printf("%-20s %8.2f ms  %.3f x Extended_software\n", name.c_str(), m * 1e3,
                  base > 0 ? m / base : 0);
  }

 private:
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace
}  // namespace kv

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kv::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
