// Best-quality mode against the default, side by side in one run: the fit of a 24-megapixel
// picture (bilinear against Lanczos3) and the save of a 1400 x 1050 photo-like picture within
// 300 kb (the default search against the best-quality one). Each pair's ratio is the goal's
// measure; the counters give the bytes used and the quality reached.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "../../tests/common/PhotoLike.h"
#include "imaging/LanczosFit.h"
#include "imaging/Resample.h"
#include "platform/Files.h"
#include "saving/BestWriter.h"
#include "saving/EntryWriter.h"

namespace {

const kv::Bitmap& Large() {
  static const kv::Bitmap picture = kv::test::PhotoLike(6000, 4000, 3);
  return picture;
}

// Smooth shapes with fine detail and grain, as the saving benchmark uses.
const kv::Bitmap& Photo() {
  static const kv::Bitmap picture = [] {
    const int w = 1400, h = 1050;
    kv::Bitmap b(w, h);
    std::mt19937 rng(11);
    int bpp = 0;
    for (int y = 0; y < h; ++y) {
      uint8_t* row = kv::RowAddress(b, y, bpp);
      for (int x = 0; x < w; ++x) {
        double sky = 120 + 80 * std::sin(x * 0.004) * std::cos(y * 0.003);
        double detail = 25 * std::sin(x * 0.09 + y * 0.05) * std::sin(y * 0.07);
        int grain = int(rng() % 13) - 6;
        auto px = [&](double v) { return uint8_t(std::clamp(int(v) + grain, 0, 255)); };
        row[3 * x + 0] = px(sky + detail);
        row[3 * x + 1] = px(0.8 * sky + 30 + 0.5 * detail);
        row[3 * x + 2] = px(255 - sky + detail);
      }
    }
    return b;
  }();
  return picture;
}

std::string BenchPath() {
  return (std::filesystem::temp_directory_path() /
          ("kv-bench-best-" + std::to_string(::getpid()) + ".jpg"))
      .string();
}

void BM_Fit_Bilinear_6000x4000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kv::FitToLimits(Large(), 1400, 1050));
}
BENCHMARK(BM_Fit_Bilinear_6000x4000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Fit_Lanczos_6000x4000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kv::LanczosFitToLimits(Large(), 1400, 1050));
}
BENCHMARK(BM_Fit_Lanczos_6000x4000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Save_Default_300kb(benchmark::State& state) {
  const std::string path = BenchPath();
  kv::SearchResult r;
  for (auto _ : state) r = kv::SaveWithinSizeLimit(Photo(), 300, path, "bench.jpg", nullptr);
  std::filesystem::remove(path);
  state.counters["encodings"] = r.encodings;
  state.counters["quality"] = r.quality;
  state.counters["used%"] = 100.0 * double(r.kb) / 300;
}
BENCHMARK(BM_Save_Default_300kb)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Save_Best_300kb(benchmark::State& state) {
  const std::string path = BenchPath();
  kv::BestSearchResult r;
  for (auto _ : state) r = kv::SaveBestWithinSizeLimit(Photo(), 300, path, "bench.jpg", nullptr);
  std::filesystem::remove(path);
  state.counters["encodings"] = r.encodings;
  state.counters["quality"] = r.quality;
  state.counters["used%"] = 100.0 * double(r.bytes) / (300 * 1024);
}
BENCHMARK(BM_Save_Best_300kb)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
