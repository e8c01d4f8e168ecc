// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Chroma halved in both directions (4:2:0) so that it comes back close to the full chroma once a
// decoder has doubled it again. Decoders double with libjpeg's "fancy" upsampling, a triangle
// filter (each output sample three quarters of its nearest stored one and a quarter of the next
// nearest, an edge sample its own neighbour): the average of each 2 x 2 square, doubled that way,
// blurs every colour edge a second time. The least-squares solution against that filter is
// separable, so each row and then each column is one tridiagonal system, solved exactly.
#include <cstdint>
#include <vector>

namespace kv {

// Planes of `width` x `height` samples, rows `width` apart, halved to (width + 1) / 2 by
// (height + 1) / 2 samples, row by row; the last row and column of an odd size stand alone.

// libjpeg-turbo's halving: the average of each 2 x 2 square, the rounding bias alternating 1, 2
// along each row.
std::vector<uint8_t> HalveByAverage(const uint8_t* plane, int width, int height);

// The samples whose doubling is closest to the plane by squared error, rounded and clipped to 0
// to 255.
std::vector<uint8_t> HalveForTriangleUpsampling(const uint8_t* plane, int width, int height,
                                                int parts = 1);

// The average where its doubling is within ChromaMissKept levels of all four samples of its
// square, the least-squares samples where it misses one by ChromaMissFitted levels or more, a
// blend between. Fitting costs bits, and pays only at colour edges sharp enough to be seen: on
// smooth colour and fine chroma texture the average keeps the bits for the luma. Work is shared
// among `parts` threads; the result is the same for any number. Throws std::bad_alloc.
inline constexpr int ChromaMissKept = 4, ChromaMissFitted = 8;
std::vector<uint8_t> HalveChroma(const uint8_t* plane, int width, int height, int parts = 1);

// The plane a decoder makes from the halved one: libjpeg-turbo's fancy doubling in both directions
// (with its rounding), cut to `width` x `height`.
std::vector<uint8_t> DoubleByTriangle(const uint8_t* halved, int width, int height);

}  // namespace kv
