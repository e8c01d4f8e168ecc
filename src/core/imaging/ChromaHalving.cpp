// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/ChromaHalving.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imaging/Parallel.h"

namespace kv {

namespace {

// The least-squares halving of lines of n samples: out[a] for a < (n + 1) / 2 such that
// doubling them by the triangle filter (sample j from a = j / 2 with weight 3/4 and its neighbour
// towards j with 1/4, an edge sample its own neighbour) is closest to the line. The normal
// equations are tridiagonal and the same for every line of that length: Thomas's elimination is
// made once, and each line then costs a few multiplications a sample.
class LineSolver {
 public:
  explicit LineSolver(int n) : n_(n), m_((n + 1) / 2) {
    std::vector<float> diagonal(size_t(m_), 0.0f);
    upper_.assign(size_t(m_), 0.0f);
    for (int j = 0; j < n; ++j) {
      const int a = j / 2, b = Neighbour(j);
      if (a == b) {
        diagonal[size_t(a)] += 1.0f;
        continue;
      }
      diagonal[size_t(a)] += 9.0f / 16;
      diagonal[size_t(b)] += 1.0f / 16;
      upper_[size_t(std::min(a, b))] += 3.0f / 16;
    }
    // The matrix is diagonally dominant: no pivoting wanted.
    factor_.assign(size_t(m_), 0.0f);
    inverse_.assign(size_t(m_), 0.0f);
    inverse_[0] = 1.0f / diagonal[0];
    for (int a = 1; a < m_; ++a) {
      factor_[size_t(a)] = upper_[size_t(a - 1)] * inverse_[size_t(a - 1)];
      inverse_[size_t(a)] =
          1.0f / (diagonal[size_t(a)] - factor_[size_t(a)] * upper_[size_t(a - 1)]);
    }
  }
  int Halved() const { return m_; }
  // The stored sample that output j takes a quarter of.
  int Neighbour(int j) const { return std::clamp(j % 2 ? j / 2 + 1 : j / 2 - 1, 0, m_ - 1); }

  // Lines side by side, `lanes` of them: sample j of lane l at in[j * inStep + l], output a at
  // out[a * outStep + l]. Lanes of one step go together, which the compiler vectorises.
  void Solve(const float* in, size_t inStep, float* out, size_t outStep, int lanes) const {
    auto row = [&](int a) { return out + size_t(a) * outStep; };
    for (int a = 0; a < m_; ++a) std::fill_n(row(a), lanes, 0.0f);
    for (int j = 0; j < n_; ++j) {
      const int a = j / 2, b = Neighbour(j);
      const float* s = in + size_t(j) * inStep;
      float *ra = row(a), *rb = row(b);
      if (a == b) {
        for (int l = 0; l < lanes; ++l) ra[l] += s[l];
        continue;
      }
      for (int l = 0; l < lanes; ++l) {
        ra[l] += 0.75f * s[l];
        rb[l] += 0.25f * s[l];
      }
    }
    for (int a = 1; a < m_; ++a) {
      const float f = factor_[size_t(a)];
      const float* previous = row(a - 1);
      float* r = row(a);
      for (int l = 0; l < lanes; ++l) r[l] -= f * previous[l];
    }
    for (int l = 0; l < lanes; ++l) row(m_ - 1)[l] *= inverse_[size_t(m_ - 1)];
    for (int a = m_ - 2; a >= 0; --a) {
      const float u = upper_[size_t(a)], d = inverse_[size_t(a)];
      const float* next = row(a + 1);
      float* r = row(a);
      for (int l = 0; l < lanes; ++l) r[l] = (r[l] - u * next[l]) * d;
    }
  }

 private:
  int n_, m_;
  std::vector<float> upper_, factor_, inverse_;
};

}  // namespace

std::vector<uint8_t> HalveByAverage(const uint8_t* plane, int width, int height) {
  const int halfWidth = (width + 1) / 2, halfHeight = (height + 1) / 2;
  std::vector<uint8_t> halved(size_t(halfWidth) * size_t(halfHeight));
  // Pairs of rows, the last row of an odd height paired with itself; pairs of columns likewise,
  // the whole pairs in a loop without clamping (which the compiler vectorises).
  const int wholePairs = width / 2;
  for (int y = 0; y < halfHeight; ++y) {
    const uint8_t* a = plane + size_t(2 * y) * size_t(width);
    const uint8_t* b = 2 * y + 1 < height ? a + width : a;
    uint8_t* out = halved.data() + size_t(y) * size_t(halfWidth);
    for (int x = 0; x < wholePairs; ++x)
      out[x] = uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 1 + (x & 1)) >> 2);
    if (width % 2)
      out[wholePairs] = uint8_t((2 * a[width - 1] + 2 * b[width - 1] + 1 + (wholePairs & 1)) >> 2);
  }
  return halved;
}

std::vector<uint8_t> HalveForTriangleUpsampling(const uint8_t* plane, int width, int height,
                                                int parts) {
  const LineSolver across(width), down(height);
  const int halfWidth = across.Halved(), halfHeight = down.Halved();
  // Rows first (each a line of its own), into full-height columns of halved rows; then the
  // columns, all of a part's side by side.
  std::vector<float> rows(size_t(halfWidth) * size_t(height));
  std::vector<uint8_t> halved(size_t(halfWidth) * size_t(halfHeight));
  RunInParts(parts, [&](int part) {
    // Rows a few at a time, turned so that they lie side by side; each row's sums are the same
    // as alone.
    constexpr int together = 16;
    std::vector<float> in(size_t(width) * together), out(size_t(halfWidth) * together);
    const int end = PartStart(0, height, parts, part + 1, 1);
    for (int y = PartStart(0, height, parts, part, 1); y < end; y += together) {
      const int lanes = std::min(together, end - y);
      for (int l = 0; l < lanes; ++l) {
        const uint8_t* row = plane + size_t(y + l) * size_t(width);
        for (int j = 0; j < width; ++j) in[size_t(j) * lanes + size_t(l)] = row[j];
      }
      across.Solve(in.data(), size_t(lanes), out.data(), size_t(lanes), lanes);
      for (int l = 0; l < lanes; ++l) {
        float* row = rows.data() + size_t(y + l) * size_t(halfWidth);
        for (int a = 0; a < halfWidth; ++a) row[a] = out[size_t(a) * lanes + size_t(l)];
      }
    }
  });
  RunInParts(parts, [&](int part) {
    const int first = PartStart(0, halfWidth, parts, part, 1);
    const int lanes = PartStart(0, halfWidth, parts, part + 1, 1) - first;
    if (lanes == 0) return;
    std::vector<float> columns(size_t(lanes) * size_t(halfHeight));
    down.Solve(rows.data() + first, size_t(halfWidth), columns.data(), size_t(lanes), lanes);
    for (int y = 0; y < halfHeight; ++y)
      for (int l = 0; l < lanes; ++l)
        halved[size_t(y) * size_t(halfWidth) + size_t(first + l)] = uint8_t(
            std::clamp(std::lround(columns[size_t(y) * size_t(lanes) + size_t(l)]), 0L, 255L));
  });
  return halved;
}

namespace {

// Row y of the plane a decoder doubles `halved` into (DoubleByTriangle's), into out.
void DoubledRow(const uint8_t* halved, int width, int height, int y, int* sums, uint8_t* out) {
  const int halfWidth = (width + 1) / 2, halfHeight = (height + 1) / 2;
  // Three of the nearest row and one of the next nearest (the edge row its own neighbour), then
  // the same across, with libjpeg-turbo's biases of 8 and 7.
  const int near = y / 2;
  const int other = std::clamp(y % 2 ? near + 1 : near - 1, 0, halfHeight - 1);
  const uint8_t* n = halved + size_t(near) * size_t(halfWidth);
  const uint8_t* o = halved + size_t(other) * size_t(halfWidth);
  for (int x = 0; x < halfWidth; ++x) sums[x] = 3 * n[x] + o[x];
  out[0] = uint8_t((4 * sums[0] + 8) >> 4);
  // Outputs 2a + 1 and 2a + 2 lie between stored samples a and a + 1 (both within the row).
  for (int a = 0; 2 * a + 2 < width; ++a) {
    out[2 * a + 1] = uint8_t((3 * sums[a] + sums[a + 1] + 7) >> 4);
    out[2 * a + 2] = uint8_t((3 * sums[a + 1] + sums[a] + 8) >> 4);
  }
  if (width % 2 == 0) out[width - 1] = uint8_t((4 * sums[halfWidth - 1] + 7) >> 4);
}

}  // namespace

std::vector<uint8_t> HalveChroma(const uint8_t* plane, int width, int height, int parts) {
  const int halfWidth = (width + 1) / 2, halfHeight = (height + 1) / 2;
  const std::vector<uint8_t> average = HalveByAverage(plane, width, height);
  std::vector<uint8_t> fitted = HalveForTriangleUpsampling(plane, width, height, parts);
  constexpr int span = ChromaMissFitted - ChromaMissKept;
  RunInParts(parts, [&](int part) {
    std::vector<int> sums(static_cast<size_t>(halfWidth));
    std::vector<uint8_t> doubled(static_cast<size_t>(width));
    std::vector<int> miss(static_cast<size_t>(halfWidth));
    for (int y = PartStart(0, halfHeight, parts, part, 1);
         y < PartStart(0, halfHeight, parts, part + 1, 1); ++y) {
      std::fill(miss.begin(), miss.end(), 0);
      // How far the average's doubling misses the samples of each square.
      for (int py = 2 * y; py < std::min(2 * y + 2, height); ++py) {
        DoubledRow(average.data(), width, height, py, sums.data(), doubled.data());
        const uint8_t* in = plane + size_t(py) * size_t(width);
        const uint8_t* d = doubled.data();
        // Both samples of each square's pair at once, in a loop the compiler vectorises.
        int* m = miss.data();
        for (int x = 0; x < width / 2; ++x) {
          const int left = std::abs(int(in[2 * x]) - int(d[2 * x]));
          const int right = std::abs(int(in[2 * x + 1]) - int(d[2 * x + 1]));
          m[x] = std::max(m[x], std::max(left, right));
        }
        if (width % 2)
          miss[size_t(width / 2)] =
              std::max(miss[size_t(width / 2)], std::abs(int(in[width - 1]) - int(d[width - 1])));
      }
      for (int x = 0; x < halfWidth; ++x) {
        const size_t i = size_t(y) * size_t(halfWidth) + size_t(x);
        const int weight = std::clamp(miss[size_t(x)] - ChromaMissKept, 0, span);
        // The blend in integers; the fitted samples come from the solver's floating point, which
        // gives the same values in every build as the core is compiled without contraction.
        const int blended = average[i] * span + weight * (int(fitted[i]) - int(average[i]));
        fitted[i] = uint8_t((blended + span / 2) / span);
      }
    }
  });
  return fitted;
}

std::vector<uint8_t> DoubleByTriangle(const uint8_t* halved, int width, int height) {
  std::vector<uint8_t> out(size_t(width) * size_t(height));
  std::vector<int> sums(static_cast<size_t>((width + 1) / 2));
  for (int y = 0; y < height; ++y)
    DoubledRow(halved, width, height, y, sums.data(), out.data() + size_t(y) * size_t(width));
  return out;
}

}  // namespace kv
