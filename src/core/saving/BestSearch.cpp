// SPDX-License-Identifier: GPL-3.0-or-later
#include "saving/BestSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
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

constexpr int Coarsest = 10 * 5000;          // quality 1, in tenths of a percent of table scale
constexpr int FullChromaCoarsest = 10 * 20;  // quality 90
// A trellised file's size over its rounded estimate, before any is measured.
constexpr double FirstRatio = 0.82;
// A whole quality finer is tried when its scaled estimate is within this of the limit (at most).
constexpr double GuardMargin = 1.02;
static_assert(FullChromaFromQuality == 90);

int TenthsOfQuality(int quality) {
  return 10 * TableScaleOfQuality(quality);
}

// The highest whole quality whose tables are no finer than `tenths`.
int QualityOfTenths(int tenths) {
  int q = 100;
  while (q > 1 && TenthsOfQuality(q) < tenths) --q;
  return q;
}

TunedEncoding EncodingOf(int tenths, bool full) {
  const int scale = (tenths + 9) / 10;
  return {scale, full, scale * 10 - tenths};
}

// The search for one chroma subsampling, in tenths of a percent of table scale (0 finest,
// `coarsest` the coarsest allowed): the finest t whose file fits, with t - 1 tried and over, and
// the three whole qualities finer than t's tried and over too (sizes do not always grow as the
// tables get finer; a finer one that fits is taken, and its own neighbours then tried).
class FinestSearch {
 public:
  FinestSearch(int64_t limit, int coarsest, bool full, std::vector<int> firstPicks)
      : limit_(limit), coarsest_(coarsest), full_(full), firstPicks_(std::move(firstPicks)) {}

  bool Full() const { return full_; }
  void Add(int t, int64_t size) { sizes_[t] = size; }
  int64_t Size(int t) const { return sizes_.at(t); }
  bool Tried(int t) const { return sizes_.count(t) != 0; }
  bool Found() const { return Hi() <= coarsest_; }
  bool Done() const { return Hi() - Lo() == 1 && Guards().empty(); }

  // The finest t known to fit (coarsest + 1 when none does).
  int Hi() const { return Bounds(limit_).second; }
  // The coarsest t known not to fit below Hi (-1 when none).
  int Lo() const { return Bounds(limit_).first; }

  // Up to `slots` settings not tried yet between Lo and Hi (the first ones given when nothing is
  // measured): all of them when there are no more than the slots, else one on either side of the
  // predicted boundary, as far apart as the prediction is uncertain. After two rounds in a row
  // whose picks both fell on one side of the boundary, the range is split in three (on the axis of
  // the predictions, log(t + 10)), so that it always shrinks.
  std::vector<int> Narrowing(int slots);
  // The untried whole qualities among the three finer than Hi's.
  std::vector<int> Guards() const;

  // Where the size is expected to equal `target`, from the measured sizes: interpolated between the
  // nearest settings on either side (log size against log scale, which is nearly straight), else
  // extrapolated from the two nearest on one side. -1 when nothing is measured.
  double Predict(int64_t target) const {
    if (sizes_.empty()) return -1;
    const auto [lo, hi] = Bounds(target);
    const double y = std::log(double(target));
    const auto Y = [&](int t) { return std::log(double(Size(t))); };
    double x;
    if (lo >= 0 && hi <= coarsest_ && Tried(lo) && Tried(hi)) {
      const double dy = Y(hi) - Y(lo);
      x = dy < 0 ? X(lo) + (y - Y(lo)) * (X(hi) - X(lo)) / dy : (X(lo) + X(hi)) / 2;
    } else {
      // One side only: the nearest measured setting and the next one beyond it.
      const bool fits = lo < 0 || !Tried(lo);
      const int near = fits ? hi : lo;
      auto it = sizes_.find(near);
      int other = -1;
      if (fits && std::next(it) != sizes_.end()) other = std::next(it)->first;
      if (!fits && it != sizes_.begin()) other = std::prev(it)->first;
      double slope = DefaultSlope;
      if (other >= 0 && X(other) != X(near)) {
        const double s = (Y(other) - Y(near)) / (X(other) - X(near));
        if (s < -0.05) slope = s;
      }
      x = X(near) + (y - Y(near)) / slope;
    }
    return std::clamp(std::exp(x) - 10, 0.0, double(coarsest_));
  }

 private:
  static double X(int t) { return std::log(t + 10.0); }
  // Sizes against log(t + 10) fall at about this slope where nothing better is measured.
  static constexpr double DefaultSlope = -0.7;

  std::pair<int, int> Bounds(int64_t target) const {
    int hi = coarsest_ + 1;
    for (const auto& [t, size] : sizes_)
      if (size <= target) {
        hi = t;
        break;
      }
    int lo = -1;
    for (const auto& [t, size] : sizes_)
      if (t < hi && size > target) lo = t;
    return {lo, hi};
  }

  int64_t limit_;
  int coarsest_;
  bool full_;
  std::vector<int> firstPicks_;
  std::map<int, int64_t> sizes_;
  std::pair<int, int> lastPicks_{-1, -1};
  int misses_ = 0;  // rounds in a row whose two picks fell on the same side of the boundary
};

std::vector<int> FinestSearch::Guards() const {
  std::vector<int> guards;
  const int hi = Hi();
  if (hi > coarsest_) return guards;
  const int quality = QualityOfTenths(hi);
  for (int q = quality + 1; q <= std::min(quality + 3, 100); ++q)
    if (!Tried(TenthsOfQuality(q))) guards.push_back(TenthsOfQuality(q));
  return guards;
}

std::vector<int> FinestSearch::Narrowing(int slots) {
  std::vector<int> picks;
  if (slots <= 0) return picks;
  if (sizes_.empty() && !firstPicks_.empty()) {
    for (int t : firstPicks_)
      if (int(picks.size()) < slots) picks.push_back(t);
    return picks;
  }
  const int lo = Lo(), hi = Hi();
  if (hi - lo - 1 <= 0) return picks;
  if (lastPicks_.first >= 0) misses_ = lastPicks_ == std::pair{lo, hi} ? 0 : misses_ + 1;
  lastPicks_ = {-1, -1};
  if (hi - lo - 1 <= slots) {
    for (int t = lo + 1; t < hi; ++t) picks.push_back(t);
    return picks;
  }
  const auto tOf = [](double x) { return int(std::lround(std::exp(x) - 10)); };
  // Near the end a miss is most likely a step of the sizes (a whole table entry changing), which
  // the predictions cannot see.
  if (misses_ >= 2 || (misses_ == 1 && hi - lo <= 16)) {
    const double width = X(hi) - X(lo);
    // The predictions have been off: thirds, which shrink the range whatever the sizes; the
    // predictions are then given another chance.
    misses_ = 0;
    const int a = std::clamp(tOf(X(lo) + width / 3), lo + 1, hi - 2);
    const int b = std::clamp(tOf(X(lo) + 2 * width / 3), a + 1, hi - 1);
    return {a, b};
  }
  const double p = Predict(limit_);
  // One pick at the finest t expected to fit, the other the margin finer; a miss last round means
  // the prediction was further off than the margin allowed for.
  double margin =
      lo >= 0 && hi <= coarsest_ ? 0.03 * (hi - lo) : 0.15 * std::abs(p - (lo >= 0 ? lo : hi)) + 1;
  if (misses_ == 1) margin = 4 * margin + 1;
  // Near the end the sizes step with whole table entries and the prediction is as good as any:
  // the two settings on either side of it are tried.
  if (hi - lo <= 16) margin = 0;
  const int boundary = std::clamp(int(std::ceil(p)), lo + 1, hi - 1);
  if (slots == 1) return {boundary};
  const int m = int(std::min(margin, double(hi - lo)));
  int a = std::clamp(boundary - 1 - m, lo + 1, hi - 2);
  const int b = std::clamp(boundary + m, a + 1, hi - 1);
  // The next whole quality finer than the boundary is one of the checks at the end: close enough,
  // it serves as the finer pick too.
  const int quality = QualityOfTenths(boundary);
  if (quality < 100) {
    const int next = TenthsOfQuality(quality + 1);
    if (next > lo && next < a && a - next <= std::max(10, b - a)) a = next;
  }
  lastPicks_ = {a, b};
  return {a, b};
}

// Encodes the picks of both searches together, at most two at a time.
class Batches {
 public:
  explicit Batches(const TrialBatch& trials) : trials_(trials) {}
  int Encodings() const { return encodings_; }
  int64_t Smallest() const { return smallest_; }

  void Run(const std::vector<std::pair<FinestSearch*, int>>& picks) {
    std::vector<TunedEncoding> wanted;
    wanted.reserve(picks.size());
    for (const auto& [search, t] : picks) wanted.push_back(EncodingOf(t, search->Full()));
    const std::vector<int64_t> sizes = trials_(wanted);
    for (size_t k = 0; k < picks.size(); ++k) {
      picks[k].first->Add(picks[k].second, sizes[k]);
      if (encodings_ == 0 && k == 0) smallest_ = sizes[k];
      smallest_ = std::min(smallest_, sizes[k]);
    }
    encodings_ += int(wanted.size());
  }

 private:
  const TrialBatch& trials_;
  int encodings_ = 0;
  int64_t smallest_ = 0;
};

// Where a 4:4:4 search starts: where the 4:2:0 sizes put a file this much smaller than the limit
// (a 4:4:4 file with the same tables is larger by about that), within the 4:4:4 range.
std::vector<int> FullChromaStart(const FinestSearch& reduced, int64_t limit) {
  std::vector<int> picks;
  for (double ratio : {1.12, 1.35}) {
    const double p = reduced.Predict(int64_t(double(limit) / ratio));
    const int t =
        p < 0 ? FullChromaCoarsest : std::clamp(int(std::lround(p)), 0, FullChromaCoarsest);
    if (picks.empty() || picks.back() != t) picks.push_back(t);
  }
  return picks;
}

// The estimates of each chroma sampling's settings, each made once.
class Estimates {
 public:
  explicit Estimates(const TrialBatch& estimate) : estimate_(estimate) {}
  const std::map<int, int64_t>& Of(bool full) const { return sizes_[full][0]; }
  // The estimates of the settings given, making those not made yet (at most two at a time); with
  // trellis, of trellised ones.
  std::vector<int64_t> Get(bool full, const std::vector<int>& ts, bool trellis = false) {
    std::map<int, int64_t>& made = sizes_[full][trellis];
    std::vector<TunedEncoding> wanted;
    std::vector<int> missing;
    for (int t : ts)
      if (!made.count(t) && std::find(missing.begin(), missing.end(), t) == missing.end()) {
        missing.push_back(t);
        wanted.push_back(EncodingOf(t, full));
        wanted.back().trellis = trellis;
      }
    for (size_t k = 0; k < wanted.size(); k += 2) {
      const std::vector<TunedEncoding> two(wanted.begin() + long(k),
                                           wanted.begin() + long(std::min(k + 2, wanted.size())));
      const std::vector<int64_t> sizes = estimate_(two);
      for (size_t i = 0; i < two.size(); ++i) made[missing[k + i]] = sizes[i];
    }
    std::vector<int64_t> sizes;
    sizes.reserve(ts.size());
    for (int t : ts) sizes.push_back(made.at(t));
    return sizes;
  }

 private:
  const TrialBatch& estimate_;
  std::map<int, int64_t> sizes_[2][2];  // by chroma sampling, then rounded or trellised
};

// One chroma sampling's search with estimates to guide it. The estimates, scaled by `ratio` (a
// trellised file's size over its rounded estimate: the trellis saves a share of the size that
// changes slowly with the scale), go through the search of the trials' own kind, with the trials'
// sizes in place of their estimates. Where it first ends, the ratio is taken from a trellised
// estimate (which counts the rounded one's rows: near the trials' ratio, for a quarter of a trial)
// and the search run again; the trials then check the setting it ends on and the one a tenth
// finer, and whole qualities finer whose estimate comes near the limit. When they disagree with
// the estimates, the ratio is taken again where they did and the search run again; after a few
// rounds the trials finish the search on their own, so that it always ends as the trials' own
// search does, with the finest setting that fits next to a tenth finer that does not. `ratio` is
// a guess, or with fromTrials one the trials of another search measured; it returns with the
// ratio last measured.
FinestSearch GuidedSearch(int64_t limit, int coarsest, bool full,
                          const std::vector<int>& firstPicks, double& ratio, bool fromTrials,
                          Batches& batches, Estimates& estimates) {
  FinestSearch trials(limit, coarsest, full, {});
  const auto run = [&](const std::vector<int>& ts) {
    std::vector<std::pair<FinestSearch*, int>> picks;
    for (int t : ts)
      if (!trials.Tried(t)) picks.push_back({&trials, t});
    for (size_t k = 0; k < picks.size(); k += 2)
      batches.Run({picks.begin() + long(k), picks.begin() + long(std::min(k + 2, picks.size()))});
  };
  const auto over = [&](int t, double r) {
    return double(estimates.Get(full, {t})[0]) * r > GuardMargin * double(limit);
  };
  std::optional<double> trialRatio;  // the last ratio the trials measured
  if (fromTrials) trialRatio = ratio;
  // Whether the trials end the search: the finest that fits next to a tenth finer that does not,
  // and the whole qualities finer that may fit by their estimates tried (those within 2 % of the
  // limit, or a quarter of what the next whole quality adds where that is less: at low qualities
  // the sizes grow slowly and the ratio stays true), none of them fitting.
  const auto ended = [&] {
    if (!trials.Found()) return false;
    const int hi = trials.Hi();
    if (hi != 0 && trials.Lo() != hi - 1) return false;
    const int next = TenthsOfQuality(std::min(QualityOfTenths(hi) + 1, 100));
    const double growth =
        double(estimates.Get(full, {next})[0]) / double(estimates.Get(full, {hi})[0]) - 1;
    const double margin = 1 + std::clamp(growth / 4, 0.0, GuardMargin - 1);
    std::vector<int> near;
    for (int g : trials.Guards())
      if (double(estimates.Get(full, {g})[0]) * ratio <= margin * double(limit)) near.push_back(g);
    run(near);
    return trials.Hi() == hi;
  };
  bool calibrated = false;
  for (int rounds = 0; rounds < 4;) {
    FinestSearch guide(limit, coarsest, full,
                       estimates.Of(full).empty() ? firstPicks : std::vector<int>{});
    for (const auto& [t, size] : estimates.Of(full))
      guide.Add(t, std::llround(double(size) * ratio));
    for (int t = 0; t <= coarsest; ++t)
      if (trials.Tried(t)) guide.Add(t, trials.Size(t));
    while (!guide.Done()) {
      std::vector<int> picks = guide.Narrowing(2);
      for (int t : guide.Guards())
        if (picks.size() < 2 && std::find(picks.begin(), picks.end(), t) == picks.end())
          picks.push_back(t);
      const std::vector<int64_t> sizes = estimates.Get(full, picks);
      for (size_t k = 0; k < picks.size(); ++k)
        if (!trials.Tried(picks[k])) guide.Add(picks[k], std::llround(double(sizes[k]) * ratio));
    }
    const int t = guide.Found() ? guide.Hi() : coarsest;
    if (!calibrated && guide.Found()) {
      calibrated = true;
      const int64_t rounded = estimates.Get(full, {t})[0];
      const int64_t trellised = estimates.Get(full, {t}, true)[0];
      if (rounded > 0 && trellised > 0) {
        ratio = double(trellised) / double(rounded);
        continue;
      }
    }
    // A 4:4:4 file that would need coarser tables than it may have, by the trials' ratio as well
    // as the latest, is not tried.
    if (!guide.Found() && coarsest < Coarsest && trialRatio && over(coarsest, ratio) &&
        over(coarsest, *trialRatio))
      return trials;
    if (calibrated || trialRatio)
      run({t, t - 1 >= 0 ? t - 1 : t});
    else
      run({t});  // the ratio is a guess: this trial measures it
    ++rounds;
    if (!trials.Found() && !guide.Found()) return trials;  // the coarsest setting is over
    if (ended()) return trials;
    // Measured again where the trials and the scaled estimates disagreed.
    const int at =
        trials.Tried(t) && (trials.Size(t) > limit || t == 0 || !trials.Tried(t - 1)) ? t : t - 1;
    const int64_t estimate = estimates.Get(full, {at})[0];
    if (estimate > 0) ratio = double(trials.Size(at)) / double(estimate);
    trialRatio = ratio;
  }
  // Left to the trials' own narrowing, guards still by the estimates.
  while (!ended()) {
    const std::vector<int> picks = trials.Narrowing(2);
    if (picks.empty()) return trials;  // even the coarsest setting is over the limit
    run(picks);
  }
  return trials;
}

}  // namespace

BestSearchResult SearchBestQuality(int64_t limitBytes, const TrialBatch& trials,
                                   const FullChromaPreferred& preferFull,
                                   const TrialBatch& estimates) {
  // Most entries end between qualities 80 and 90: the first two trials give the slope there.
  FinestSearch reduced(limitBytes, Coarsest, false, {TenthsOfQuality(80), TenthsOfQuality(90)});
  std::optional<FinestSearch> full;
  Batches batches(trials);
  if (estimates) {
    Estimates made(estimates);
    double ratio = FirstRatio;
    reduced = GuidedSearch(limitBytes, Coarsest, false, {TenthsOfQuality(80), TenthsOfQuality(90)},
                           ratio, false, batches, made);
    if (preferFull && reduced.Found() && reduced.Hi() <= FullChromaCoarsest)
      full = GuidedSearch(limitBytes, FullChromaCoarsest, true,
                          FullChromaStart(reduced, limitBytes), ratio, true, batches, made);
  }
  // Each round's two slots go first to narrowing the 4:2:0 search, then the 4:4:4 one (which starts
  // once a 4:2:0 file of quality 90 or more fits: it is not wanted below), then to the checks of
  // finer whole qualities.
  while (!estimates && (!reduced.Done() || (full && !full->Done()))) {
    std::vector<std::pair<FinestSearch*, int>> picks;
    auto add = [&](FinestSearch& search, const std::vector<int>& ts) {
      for (int t : ts) {
        const bool taken = std::any_of(picks.begin(), picks.end(), [&](const auto& pick) {
          return pick.first == &search && pick.second == t;
        });
        if (!taken && picks.size() < 2) picks.push_back({&search, t});
      }
    };
    add(reduced, reduced.Narrowing(2));
    if (!full && preferFull && reduced.Hi() <= FullChromaCoarsest)
      full.emplace(limitBytes, FullChromaCoarsest, true, FullChromaStart(reduced, limitBytes));
    if (full) add(*full, full->Narrowing(int(2 - picks.size())));
    add(reduced, reduced.Guards());
    if (full) add(*full, full->Guards());
    batches.Run(picks);
  }

  BestSearchResult r;
  r.encodings = batches.Encodings();
  r.smallestBytes = batches.Smallest();
  if (!reduced.Found()) {
    r.encoding = EncodingOf(Coarsest, false);
    r.quality = 1;
    r.overLimit = true;
    r.bytes = reduced.Size(Coarsest);
    return r;
  }
  const FinestSearch* kept = &reduced;
  if (full && full->Found() && preferFull &&
      preferFull(EncodingOf(full->Hi(), true), EncodingOf(reduced.Hi(), false)))
    kept = &*full;
  r.encoding = EncodingOf(kept->Hi(), kept->Full());
  r.quality = QualityOfTenths(kept->Hi());
  r.bytes = kept->Size(kept->Hi());
  return r;
}

}  // namespace kv
