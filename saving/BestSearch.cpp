#include "saving/BestSearch.h"

#include <algorithm>
#include <map>
#include <utility>

namespace kv {

int TableScaleOfQuality(int quality) {
  quality = std::clamp(quality, 1, 100);
  return quality < 50 ? 5000 / quality : 200 - 2 * quality;
}

std::string QualityText(int tableScale) {
  // Inverse of TableScaleOfQuality, to tenths: scale s stands for 5000 / s above 100, else
  // (200 - s) / 2.
  const int tenths = tableScale > 100 ? (50000 + tableScale / 2) / tableScale : (2000 - 10 * tableScale) / 2;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10) text += "." + std::to_string(tenths % 10);
  return text;
}

namespace {

class Search {
 public:
  Search(int64_t limit, const TrialBatch& trials) : limit_(limit), trials_(trials) {}

  int64_t Size(int scale, bool full) const { return sizes_.at({scale, full}); }
  bool Tried(int scale, bool full) const { return sizes_.count({scale, full}) != 0; }
  bool Fits(int scale, bool full) const { return Size(scale, full) <= limit_; }
  int Encodings() const { return encodings_; }

  void Measure(const std::vector<int>& scales, bool full) {
    std::vector<TunedEncoding> wanted;
    for (int s : scales)
      if (!Tried(s, full)) wanted.push_back({s, full});
    if (wanted.empty()) return;
    const std::vector<int64_t> sizes = trials_(wanted);
    for (size_t k = 0; k < wanted.size(); ++k) sizes_[{wanted[k].tableScale, full}] = sizes[k];
    encodings_ += int(wanted.size());
  }

  // levels are table scales from coarse to fine; lo is an index known to fit (-1: none) and hi one
  // known not to (levels.size(): none). Returns the finest index found to fit, or -1.
  int Finest(const std::vector<int>& levels, bool full, int lo, int hi) {
    while (hi - lo > 1) {
      std::vector<int> picks;
      if (hi - lo <= 3) {
        for (int k = lo + 1; k < hi; ++k) picks.push_back(k);
      } else {
        picks = {lo + (hi - lo) / 3, lo + 2 * (hi - lo) / 3};
      }
      Measure(ScalesOf(levels, picks), full);
      int newLo = lo;
      for (int k : picks)
        if (Fits(levels[size_t(k)], full)) newLo = std::max(newLo, k);
      int newHi = hi;
      for (int k : picks)
        if (k > newLo && !Fits(levels[size_t(k)], full)) newHi = std::min(newHi, k);
      lo = newLo;
      hi = newHi;
    }
    return lo;
  }

  // The three levels above lo are tried too: a finer one that fits after a coarser one that did
  // not is taken, and its own neighbours are then tried.
  int CheckNeighbours(const std::vector<int>& levels, bool full, int lo) {
    constexpr int Reach = 3;
    for (;;) {
      std::vector<int> untried;
      for (int k = lo + 1; k <= lo + Reach && k < int(levels.size()); ++k)
        if (!Tried(levels[size_t(k)], full) && untried.size() < 2) untried.push_back(k);
      Measure(ScalesOf(levels, untried), full);
      int best = lo;
      bool allTried = true;
      for (int k = lo + 1; k <= lo + Reach && k < int(levels.size()); ++k) {
        if (!Tried(levels[size_t(k)], full)) allTried = false;
        else if (Fits(levels[size_t(k)], full)) best = k;
      }
      if (best > lo) lo = best;
      else if (allTried) return lo;
    }
  }

  // The finest table scale that fits among whole qualities from `fromQuality` to 100 and the
  // scales between the best of them and the next; 0 when none of them fits.
  std::pair<int, int> FinestScale(int fromQuality, bool full) {
    std::vector<int> qualities;
    for (int q = fromQuality; q <= 100; ++q) qualities.push_back(TableScaleOfQuality(q));
    int lo = Finest(qualities, full, -1, int(qualities.size()));
    if (lo < 0) return {0, -1};
    lo = CheckNeighbours(qualities, full, lo);
    const int quality = fromQuality + lo;
    int scale = qualities[size_t(lo)];
    if (quality < 100 && !Fits(TableScaleOfQuality(quality + 1), full)) {
      std::vector<int> between;
      for (int s = scale; s >= TableScaleOfQuality(quality + 1); --s) between.push_back(s);
      scale = between[size_t(Finest(between, full, 0, int(between.size()) - 1))];
    }
    return {quality, scale};
  }

 private:
  static std::vector<int> ScalesOf(const std::vector<int>& levels, const std::vector<int>& picks) {
    std::vector<int> scales;
    for (int k : picks) scales.push_back(levels[size_t(k)]);
    return scales;
  }

  int64_t limit_;
  const TrialBatch& trials_;
  std::map<std::pair<int, bool>, int64_t> sizes_;
  int encodings_ = 0;
};

}  // namespace

BestSearchResult SearchBestQuality(int64_t limitBytes, const TrialBatch& trials,
                                   const FullChromaPreferred& preferFull) {
  Search search(limitBytes, trials);
  BestSearchResult r;
  const auto [quality, scale] = search.FinestScale(1, false);
  if (quality == 0) {
    r.encoding = {TableScaleOfQuality(1), false};
    r.quality = 1;
    r.overLimit = true;
  } else {
    r.encoding = {scale, false};
    r.quality = quality;
    if (quality >= FullChromaFromQuality) {
      const auto [fullQuality, fullScale] = search.FinestScale(FullChromaFromQuality, true);
      const TunedEncoding full{fullScale, true};
      if (fullQuality != 0 && preferFull && preferFull(full, r.encoding)) {
        r.encoding = full;
        r.quality = fullQuality;
      }
    }
  }
  r.bytes = search.Size(r.encoding.tableScale, r.encoding.fullChroma);
  r.encodings = search.Encodings();
  return r;
}

}  // namespace kv
