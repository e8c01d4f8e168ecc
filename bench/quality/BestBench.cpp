// SPDX-License-Identifier: GPL-3.0-or-later
// Best-quality mode against the default, side by side in one run: the fit of a 24-megapixel
// picture (bilinear against Lanczos3) and the save of a 1400 x 1050 photo-like picture within
// 300 kb (the default search against the best-quality one). Each pair's ratio is the goal's
// measure; the counters give the bytes used and the quality reached.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <random>

#include "GrainyPhoto.h"
#include "PhotoLike.h"
#include "imaging/JpegDct.h"
#include "imaging/LanczosFit.h"
#include "imaging/Parallel.h"
#include "imaging/Resample.h"
#include "imaging/Trellis.h"
#include "platform/Files.h"
#include "saving/BestWriter.h"
#include "saving/EntryWriter.h"

namespace {

const kv::Bitmap& Large() {
  static const kv::Bitmap picture = kv::test::PhotoLike(6000, 4000, 3);
  return picture;
}

const kv::Bitmap& Photo() {
  return kv::bench::GrainyPhoto();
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

// One trial of the search, as it was (libjpeg's optimised encoding from the pixels) and as it is
// (quantising and counting a DCT made once); and the making of that DCT.
void BM_Trial_OptimisedFromPixels(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kv::EncodeJpegTuned(Photo(), {30, false, 5}));
}
BENCHMARK(BM_Trial_OptimisedFromPixels)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Trial_FromDct(benchmark::State& state) {
  const kv::DctPicture dct = kv::ForwardDct(Photo(), false);
  for (auto _ : state) benchmark::DoNotOptimize(kv::EncodeJpegTuned(dct, {30, false, 5}));
}
BENCHMARK(BM_Trial_FromDct)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same trial as best quality makes it: trellis quantisation (two passes, each against the
// tables of the blocks before) of the tables it keeps. Its ratio to BM_Trial_FromDct is the
// trellis's cost.
void BM_Trial_FromDctTrellis(benchmark::State& state) {
  const kv::DctPicture dct = kv::ForwardDct(Photo(), false);
  const kv::TunedEncoding e = kv::BestEncoding({30, false, 5});
  for (auto _ : state) benchmark::DoNotOptimize(kv::EncodeJpegTuned(dct, e));
}
BENCHMARK(BM_Trial_FromDctTrellis)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same trial with its quantising and counting shared as best quality shares them while two
// trials run at once (half the parts a picture operation takes); its ratio to
// BM_Trial_FromDctTrellis is what the sharing saves in wall time.
void BM_Trial_FromDctTrellisShared(benchmark::State& state) {
  const kv::DctPicture dct = kv::ForwardDct(Photo(), false);
  const kv::TunedEncoding e = kv::BestEncoding({30, false, 5});
  const int parts =
      std::max(1, kv::PartsFor(size_t(Photo().Width()) * size_t(Photo().Height())) / 2);
  kv::QuantisedBlocks room;
  for (auto _ : state) benchmark::DoNotOptimize(kv::EncodeJpegTuned(dct, e, {}, &room, parts));
  state.counters["parts"] = parts;
}
BENCHMARK(BM_Trial_FromDctTrellisShared)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// The estimate that guides the search to where the trials go (rounded, a quarter of the rows
// counted, nothing coded), on one thread as BM_Trial_FromDctTrellis: their ratio is what an
// estimate costs for a trial.
void BM_Trial_Estimate(benchmark::State& state) {
  const kv::DctPicture dct = kv::ForwardDct(Photo(), false);
  kv::TunedEncoding e = kv::BestEncoding({30, false, 5});
  e.trellis = false;
  kv::QuantisedBlocks room;
  for (auto _ : state) benchmark::DoNotOptimize(kv::EstimateRoundedBytes(dct, e, {}, &room));
}
BENCHMARK(BM_Trial_Estimate)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The trellised estimate that gives the search its first ratio of trial to estimate.
void BM_Trial_EstimateTrellised(benchmark::State& state) {
  const kv::DctPicture dct = kv::ForwardDct(Photo(), false);
  kv::TunedEncoding e = kv::BestEncoding({30, false, 5});
  e.trellis = true;
  kv::QuantisedBlocks room;
  for (auto _ : state) benchmark::DoNotOptimize(kv::EstimateRoundedBytes(dct, e, {}, &room));
}
BENCHMARK(BM_Trial_EstimateTrellised)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The trellis alone on every luma block of the picture at quality 85, with one lambda for every
// block (0) and each block's own, weighed by its detail (1): their ratio is the weighing's cost.
void BM_Trellis_LumaBlocks(benchmark::State& state) {
  const kv::DctPicture dct = kv::ForwardDct(Photo(), false);
  const kv::DctComponent& y = dct.components[0];
  const size_t blocks = size_t(y.blocksWide) * size_t(y.blocksHigh);
  std::array<uint16_t, 64> steps;
  for (int i = 0; i < 64; ++i) steps[size_t(i)] = uint16_t(3 + (i / 8 + i % 8) * 2);
  const kv::Quantiser plain(steps);
  kv::SymbolCounts counts;
  int lastDc = 0;
  std::vector<int16_t> out(blocks * 64);
  for (size_t b = 0; b < blocks; ++b) {
    plain.Quantise(y.coefficients.get() + b * 64, out.data() + b * 64);
    kv::CountBlockSymbols(out.data() + b * 64, lastDc, counts);
  }
  const kv::SymbolBits bits =
      kv::BitsOfTables(kv::OptimalHuffmanTable(counts.dc), kv::OptimalHuffmanTable(counts.ac));
  const kv::TrellisQuantiser trellis(steps, kv::TrellisLambda(30),
                                     state.range(0) ? kv::TrellisQuantiser::Weighing::ByEnergy
                                                    : kv::TrellisQuantiser::Weighing::Fixed);
  for (auto _ : state) {
    for (size_t b = 0; b < blocks; ++b)
      trellis.Quantise(y.coefficients.get() + b * 64, bits, out.data() + b * 64);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Trellis_LumaBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Arg 0: libjpeg's averaged chroma; 1: best mode's, fitted to the decoder's doubling.
void BM_ForwardDct(benchmark::State& state) {
  const auto halving = state.range(0) ? kv::ChromaHalving::Fitted : kv::ChromaHalving::Average;
  for (auto _ : state) benchmark::DoNotOptimize(kv::ForwardDct(Photo(), false, nullptr, halving));
}
BENCHMARK(BM_ForwardDct)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
