// Saving a 1400 x 1050 photo-like picture within 300 kb, against one encoding at quality 80.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "imaging/JpegCodec.h"
#include "platform/Files.h"
#include "saving/EntryWriter.h"

namespace {

// Smooth shapes with fine detail and grain, sized so the search has to work near 300 kb.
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
          ("kv-bench-" + std::to_string(::getpid()) + ".jpg"))
      .string();
}

void BM_EncodeQuality80(benchmark::State& state) {
  const kv::Bitmap& picture = Photo();
  size_t bytes = 0;
  for (auto _ : state) bytes = kv::EncodeJpeg(picture, 80).size();
  state.counters["kb"] = double(kv::KbOfBytes(int64_t(bytes)));
}
BENCHMARK(BM_EncodeQuality80)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SaveWithinSizeLimit300(benchmark::State& state) {
  const kv::Bitmap& picture = Photo();
  const std::string path = BenchPath();
  kv::SearchResult r;
  for (auto _ : state) r = kv::SaveWithinSizeLimit(picture, 300, path, "bench.jpg", nullptr);
  std::filesystem::remove(path);
  state.counters["encodings"] = r.encodings;
  state.counters["quality"] = r.quality;
  state.counters["kb"] = double(r.kb);
}
BENCHMARK(BM_SaveWithinSizeLimit300)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
