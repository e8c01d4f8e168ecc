#pragma once
// Splitting a picture operation across the processor's cores. Each part must touch only its own
// bytes of the result, so that the bytes are the same however many parts there are.
#include <cstddef>
#include <exception>
#include <functional>

namespace kv {

// How many parts a picture operation over `pixels` pixels is worth splitting into: one for small
// pictures (starting a thread costs more than it saves), else one per core, at most eight.
int PartsFor(size_t pixels);

// Runs work(part) for every part from 0 to parts - 1, the last on the calling thread and the others
// on threads of their own, and returns when all are done. A part whose thread cannot be started
// runs on the calling thread instead; the first exception a part throws is rethrown here.
void RunInParts(int parts, const std::function<void(int part)>& work);

// The start of part `part` of `parts` over first..end, on a multiple of `step` from first (the
// last part ends at `end`).
inline int PartStart(int first, int end, int parts, int part, int step) {
  if (part >= parts) return end;
  const long long units = (static_cast<long long>(end) - first) / step;
  return first + static_cast<int>(units * part / parts) * step;
}

}  // namespace kv
