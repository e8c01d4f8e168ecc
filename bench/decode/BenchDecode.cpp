// SPDX-License-Identifier: GPL-3.0-or-later
// Picture loading speed on a 24-megapixel photograph (6000 x 4000):
//  - JPEG (quality 90, made by EncodeJpeg) against libjpeg-turbo's own `djpeg` decoding the same
//    file to /dev/null, timed alternately in the same run (aim: ratio <= 1.05). Two figures:
//    LoadPicture whole (a fresh 72 MB bitmap each time, as the program gets one), and the decoder
//    alone (JpegRowReader into a bitmap whose memory is already in use). djpeg never holds the
//    picture, so the difference between the two is the cost of fresh memory (page faults), which
//    is large on some virtual machines;
//  - 24-bit BMP: LoadPicture against reading the file into fresh memory with one fread;
//  - FreshBitmap: what a new 24-megapixel bitmap costs to fill, for reading the figures above;
//  - the same JPEG with an Adobe RGB (1998) profile against it without one (aim: ratio <= 1.3):
//    LoadPicture whole (one transform, rows shared among the cores) and the row reader of the
//    headless maker (one row at a time on one core).
// Each iteration times both; the counters give the best times and their ratio, and the median of
// the per-iteration ratios (the machine may be shared: minima are the fairer figure).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MetadataMakers.h"
#include "PictureMakers.h"
#include "imaging/JpegCodec.h"
#include "imaging/PictureFile.h"
#include "platform/Files.h"

extern char** environ;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

struct Files {
  std::string folder, jpeg, bmp, adobeJpeg;
  Files() {
    folder = (std::filesystem::temp_directory_path() / "kv_bench_decode").string();
    std::filesystem::create_directories(folder);
    jpeg = folder + "/photo.jpg";
    bmp = folder + "/photo.bmp";
    kv::Bitmap photo(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = photo.Data() + size_t(y) * photo.BytesPerLine();
      for (int x = 0; x < kWidth; ++x) {
        uint8_t rgb[3];
        kv::test::PhotoLikeSample(x, y, rgb);
        row[3 * x] = rgb[2];
        row[3 * x + 1] = rgb[1];
        row[3 * x + 2] = rgb[0];
      }
    }
    const std::vector<uint8_t> encoded = kv::EncodeJpeg(photo, 90);
    kv::WriteFileAtomic(jpeg, encoded.data(), encoded.size());
    adobeJpeg = folder + "/adobe.jpg";
    const std::vector<uint8_t> tagged =
        kv::test::WithMarkers(encoded, kv::test::IccMarkers(kv::test::AdobeRgbProfile()));
    kv::WriteFileAtomic(adobeJpeg, tagged.data(), tagged.size());
    // Bottom-up 24-bit BMP with a 40-byte header: our rows are padded as the file's are.
    const uint32_t stride = uint32_t(photo.BytesPerLine()), pixels = stride * kHeight;
    std::vector<uint8_t> file(54 + size_t(pixels));
    auto put = [&](size_t at, uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, 54 + pixels, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, kWidth, 4);
    put(22, kHeight, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, pixels, 4);
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(photo.Data() + size_t(kHeight - 1 - y) * stride, stride,
                  file.data() + 54 + size_t(y) * stride);
    kv::WriteFileAtomic(bmp, file.data(), file.size());
  }
  ~Files() { std::filesystem::remove_all(folder); }
};

const Files& TheFiles() {
  static Files files;
  return files;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wall time of f; cpu receives the processor time of every thread of the process meanwhile (the
// work done, which other load on a shared machine does not inflate as it does the wall time).
template <typename F>
double Seconds(F&& f, double* cpu = nullptr) {
  const double cpuStart = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  f();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (cpu) *cpu = ProcessCpuSeconds() - cpuStart;
  return wall;
}

void RunDjpeg(const std::string& path) {
  const char* argv[] = {"djpeg", "-outfile", "/dev/null", path.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    throw std::runtime_error("cannot start djpeg (package libjpeg-turbo-progs)");
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("djpeg failed");
}

// The plainest way to read a whole file: one block of its size, one fread. The block is a Bitmap so
// it gets the same large-page advice as a decoded picture: the ratio measures decoding, not memory.
kv::Bitmap ReadWhole(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path);
  std::fseek(file, 0, SEEK_END);
  const size_t size = size_t(std::ftell(file));
  std::fseek(file, 0, SEEK_SET);
  kv::Bitmap block(1 << 20, int(size >> 22) + 1, 4);  // 4 MB rows: at least the file's size
  const size_t got = std::fread(block.Data(), 1, size, file);
  std::fclose(file);
  if (got != size) throw std::runtime_error("cannot read " + path);
  return block;
}

// Times ours and theirs alternately; reports ours as the iteration time.
template <typename Ours, typename Theirs>
void Compare(benchmark::State& state, Ours ours, Theirs theirs) {
  std::vector<double> a, b, ratios, cpuA, cpuB;
  bool oursFirst = true;
  for (auto _ : state) {
    double ta = 0, tb = 0, ca = 0, cb = 0;
    if (oursFirst) {
      ta = Seconds(ours, &ca);
      tb = Seconds(theirs, &cb);
    } else {
      tb = Seconds(theirs, &cb);
      ta = Seconds(ours, &ca);
    }
    oursFirst = !oursFirst;
    state.SetIterationTime(ta);
    a.push_back(ta);
    b.push_back(tb);
    cpuA.push_back(ca);
    cpuB.push_back(cb);
    ratios.push_back(ta / tb);
  }
  const double cpuOurs = *std::min_element(cpuA.begin(), cpuA.end());
  const double cpuTheirs = *std::min_element(cpuB.begin(), cpuB.end());
  if (cpuTheirs > 0.001) {  // djpeg runs in a process of its own: no figure for it
    state.counters["cpu_ours_best_ms"] = cpuOurs * 1e3;
    state.counters["cpu_theirs_best_ms"] = cpuTheirs * 1e3;
  }
  std::sort(ratios.begin(), ratios.end());
  const double bestOurs = *std::min_element(a.begin(), a.end()),
               bestTheirs = *std::min_element(b.begin(), b.end());
  state.counters["ours_best_ms"] = bestOurs * 1e3;
  state.counters["theirs_best_ms"] = bestTheirs * 1e3;
  state.counters["ratio_best"] = bestOurs / bestTheirs;
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
}

void BM_JpegLoadVsDjpeg(benchmark::State& state) {
  const Files& f = TheFiles();
  Compare(
      state, [&] { benchmark::DoNotOptimize(kv::LoadPicture(f.jpeg).Data()); },
      [&] { RunDjpeg(f.jpeg); });
}
BENCHMARK(BM_JpegLoadVsDjpeg)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

void BM_JpegDecoderVsDjpeg(benchmark::State& state) {
  const Files& f = TheFiles();
  kv::Bitmap target(kWidth, kHeight);
  std::fill_n(target.Data(), size_t(target.BytesPerLine()) * kHeight, uint8_t(0));
  Compare(
      state,
      [&] {
        kv::JpegRowReader reader(f.jpeg);
        for (int y = 0; y < reader.Height(); ++y)
          reader.ReadRow(target.Data() + size_t(y) * target.BytesPerLine());
        benchmark::ClobberMemory();
      },
      [&] { RunDjpeg(f.jpeg); });
}
BENCHMARK(BM_JpegDecoderVsDjpeg)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

void BM_BmpLoadVsReadFile(benchmark::State& state) {
  const Files& f = TheFiles();
  Compare(
      state, [&] { benchmark::DoNotOptimize(kv::LoadPicture(f.bmp).Data()); },
      [&] { benchmark::DoNotOptimize(ReadWhole(f.bmp).Data()); });
}
BENCHMARK(BM_BmpLoadVsReadFile)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_JpegAdobeRgbLoadVsPlain(benchmark::State& state) {
  const Files& f = TheFiles();
  Compare(
      state, [&] { benchmark::DoNotOptimize(kv::LoadPicture(f.adobeJpeg).Data()); },
      [&] { benchmark::DoNotOptimize(kv::LoadPicture(f.jpeg).Data()); });
}
BENCHMARK(BM_JpegAdobeRgbLoadVsPlain)
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

void BM_JpegAdobeRgbRowsVsPlain(benchmark::State& state) {
  const Files& f = TheFiles();
  kv::Bitmap target(kWidth, kHeight);
  std::fill_n(target.Data(), size_t(target.BytesPerLine()) * kHeight, uint8_t(0));
  auto rows = [&](const std::string& path) {
    kv::JpegRowReader reader(path);
    for (int y = 0; y < reader.Height(); ++y)
      reader.ReadRow(target.Data() + size_t(y) * target.BytesPerLine());
    benchmark::ClobberMemory();
  };
  Compare(
      state, [&] { rows(f.adobeJpeg); }, [&] { rows(f.jpeg); });
}
BENCHMARK(BM_JpegAdobeRgbRowsVsPlain)
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

void BM_FreshBitmap(benchmark::State& state) {
  for (auto _ : state) {
    kv::Bitmap b(kWidth, kHeight);
    std::fill_n(b.Data(), size_t(b.BytesPerLine()) * kHeight, uint8_t(1));
    benchmark::DoNotOptimize(b.Data());
  }
}
BENCHMARK(BM_FreshBitmap)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
