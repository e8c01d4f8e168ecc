#include "saving/BestSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace kv {

int TableScaleOfQuality(int quality) {
  quality = std::clamp(quality, 1, 100);
  return quality < 50 ? 5000 / quality : 200 - 2 * quality;
}

std::string QualityText(int tableScale) {
  // Inverse of TableScaleOfQuality: whole qualities by name, other scales to tenths (5000 / s
  // above 100, else (200 - s) / 2).
  const int guess = tableScale > 100 ? 5000 / tableScale : (200 - tableScale) / 2;
  for (int q : {guess, guess + 1})
    if (q >= 1 && q <= 100 && TableScaleOfQuality(q) == tableScale) return std::to_string(q);
  const int tenths =
      tableScale > 100 ? (50000 + tableScale / 2) / tableScale : 1000 - 5 * tableScale;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10) text += "." + std::to_string(tenths % 10);
  return text;
}

std::string QualityText(const TunedEncoding& e) {
  if (e.tenths == 0) return QualityText(e.tableScale);
  // Hundredths: a tenth of a percent of scale is 0.05 of a quality from 50 up.
  const double scale = e.tableScale - e.tenths / 10.0;
  const long hundredths = std::lround(scale > 100 ? 500000 / scale : 10000 - 50 * scale);
  char text[48];
  std::snprintf(text, sizeof text, "%ld.%02ld", hundredths / 100, hundredths % 100);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown;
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
  int Finest(const std::vector<int>& levels, bool full, int lo, int hi,
             std::vector<int> firstPicks = {}) {
    while (hi - lo > 1) {
      std::vector<int> picks;
      if (!firstPicks.empty()) {
        picks = std::move(firstPicks);
        firstPicks.clear();
      } else if (hi - lo <= 3) {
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
        if (!Tried(levels[size_t(k)], full))
          allTried = false;
        else if (Fits(levels[size_t(k)], full))
          best = k;
      }
      if (best > lo)
        lo = best;
      else if (allTried)
        return lo;
    }
  }

  // The finest table scale that fits among whole qualities from `fromQuality` to 100 and the
  // scales between the best of them and the next; 0 when none of them fits. The search starts
  // with the two given qualities (where most entries end), then splits what is left in three;
  // above `likelyAbove` nothing is expected to fit, and only the neighbours' check goes there.
  std::pair<int, int> FinestScale(int fromQuality, bool full, std::vector<int> firstQualities,
                                  int likelyAbove = 100) {
    std::vector<int> qualities;
    for (int q = fromQuality; q <= 100; ++q) qualities.push_back(TableScaleOfQuality(q));
    std::vector<int> firstPicks;
    for (int q : firstQualities)
      if (q >= fromQuality && q <= likelyAbove) firstPicks.push_back(q - fromQuality);
    int lo = Finest(qualities, full, -1, likelyAbove - fromQuality + 1, std::move(firstPicks));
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
  const auto [quality, scale] = search.FinestScale(1, false, {80, 90});
  if (quality == 0) {
    r.encoding = {TableScaleOfQuality(1), false};
    r.quality = 1;
    r.overLimit = true;
  } else {
    r.encoding = {scale, false};
    r.quality = quality;
    if (quality >= FullChromaFromQuality) {
      // At the same tables a 4:4:4 file is larger, so it is looked for up to the 4:2:0 quality.
      const auto [fullQuality, fullScale] =
          search.FinestScale(FullChromaFromQuality, true, {}, quality);
      const TunedEncoding full{fullScale, true};
      if (fullQuality != 0 && preferFull && preferFull(full, r.encoding)) {
        r.encoding = full;
        r.quality = fullQuality;
      }
    }
  }
  r.bytes = search.Size(r.encoding.tableScale, r.encoding.fullChroma);
  r.encodings = search.Encodings();
  // Last, tenths of a percent between the kept scale and the next finer one, which did not fit.
  const int kept = r.encoding.tableScale;
  const bool full = r.encoding.fullChroma;
  if (!r.overLimit && kept > 0 && search.Tried(kept - 1, full) && !search.Fits(kept - 1, full)) {
    std::map<int, int64_t> sizes;
    int lo = 0, hi = 10;
    while (hi - lo > 1) {
      std::vector<int> picks;
      if (hi - lo <= 3)
        for (int k = lo + 1; k < hi; ++k) picks.push_back(k);
      else
        picks = {lo + (hi - lo) / 3, lo + 2 * (hi - lo) / 3};
      std::vector<TunedEncoding> wanted;
      for (int k : picks) wanted.push_back({kept, full, k});
      const std::vector<int64_t> got = trials(wanted);
      r.encodings += int(wanted.size());
      int newLo = lo, newHi = hi;
      for (size_t i = 0; i < picks.size(); ++i) {
        sizes[picks[i]] = got[i];
        if (got[i] <= limitBytes) newLo = std::max(newLo, picks[i]);
      }
      for (int k : picks)
        if (k > newLo && sizes[k] > limitBytes) newHi = std::min(newHi, k);
      lo = newLo;
      hi = newHi;
    }
    if (lo > 0) {
      r.encoding = {kept, full, lo};
      r.bytes = sizes[lo];
    }
  }
  return r;
}

}  // namespace kv
