// SPDX-License-Identifier: GPL-3.0-or-later
// The best-quality search driven by sizes made up for each case: the finest table scale within the
// limit, found with few trials at a time, on curves that do not always grow with the quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "saving/BestSearch.h"
#include "saving/SizeSearch.h"

namespace kv {
namespace {

// A made-up encoder: size in bytes for a table scale (and chroma), recording what it was asked.
struct FakeEncoder {
  std::function<int64_t(double scale, bool full)> size;  // the scale with its tenths
  std::vector<std::vector<TunedEncoding>> batches{};
  TrialBatch Trials() {
    return [this](const std::vector<TunedEncoding>& wanted) {
      batches.push_back(wanted);
      std::vector<int64_t> sizes;
      for (const TunedEncoding& e : wanted)
        sizes.push_back(size(e.tableScale - e.tenths / 10.0, e.fullChroma));
      return sizes;
    };
  }
  int Trials(bool full) const {
    int n = 0;
    for (const auto& b : batches)
      for (const TunedEncoding& e : b) n += e.fullChroma == full;
    return n;
  }
};

// Smaller scales (finer tables) give larger files, as a photograph does.
int64_t Smooth(double scale) {
  return 400000 - std::llround(60 * scale);
}

// The finest scale whose size fits, by trying them all.
int FinestByHand(const std::function<int64_t(double)>& size, int64_t limit) {
  for (int s = 0; s <= 5000; ++s)
    if (size(s) <= limit) return s;
  return -1;
}

TEST(BestSearch, QualityTextsAndScales) {
  struct Case {
    int quality, scale;
  } whole[] = {{1, 5000}, {2, 2500}, {10, 500}, {33, 151}, {34, 147},
               {49, 102}, {50, 100}, {75, 50},  {90, 20},  {100, 0}};
  for (const Case& c : whole) {
    EXPECT_EQ(TableScaleOfQuality(c.quality), c.scale);
    EXPECT_EQ(QualityText(c.scale), std::to_string(c.quality));
  }
  EXPECT_EQ(QualityText(19), "90.5");
  EXPECT_EQ(QualityText(1), "99.5");
  EXPECT_EQ(QualityText(101), "49.5");
  EXPECT_EQ(QualityText(3000), "1.7");
  EXPECT_EQ(QualityText(TunedEncoding{24, false, 5}), "88.25") << "scale 23.5";
  EXPECT_EQ(QualityText(TunedEncoding{25, false, 3}), "87.65") << "scale 24.7";
  EXPECT_EQ(QualityText(TunedEncoding{150, false, 5}), "33.44") << "scale 149.5";
  EXPECT_EQ(QualityText(TunedEncoding{20, true, 0}), "90");
}

TEST(BestSearch, FindsTheFinestScaleThatFitsOnMonotoneCurves) {
  for (int64_t limit : {100000, 250000, 300000, 350000, 398000, 399500, 150000}) {
    FakeEncoder fake{[](double s, bool full) { return Smooth(s) + (full ? 50000 : 0); }};
    const BestSearchResult r = SearchBestQuality(limit, fake.Trials(), nullptr);
    EXPECT_EQ(r.encoding.tableScale, FinestByHand(Smooth, limit)) << limit;
    EXPECT_FALSE(r.encoding.fullChroma);
    EXPECT_FALSE(r.overLimit);
    const double scale = r.encoding.tableScale - r.encoding.tenths / 10.0;
    EXPECT_EQ(r.bytes, Smooth(scale));
    EXPECT_GT(Smooth(scale - 0.1), limit) << "a tenth of a percent finer does not fit";
    EXPECT_LE(r.bytes, limit);
    EXPECT_EQ(TableScaleOfQuality(r.quality) >= r.encoding.tableScale, true);
    EXPECT_GT(Smooth(TableScaleOfQuality(r.quality + 1)), limit) << "the next whole quality";
    for (const auto& b : fake.batches) EXPECT_LE(b.size(), 2u) << "two trials at a time";
    EXPECT_LE(r.encodings, MaxEncodings) << "no more than the default search may make";
  }
}

TEST(BestSearch, NeighboursCatchAQualityThatFitsAboveOneThatDoesNot) {
  // Quality 93 is smaller than 92 and 91: a plain bisection stopping at 90 or 91 would miss it.
  std::map<int, int64_t> bumps = {{TableScaleOfQuality(91), 310000},
                                  {TableScaleOfQuality(92), 320000},
                                  {TableScaleOfQuality(93), 290000}};
  auto size = [&](double s) -> int64_t {
    if (s == std::floor(s) && bumps.count(int(s))) return bumps[int(s)];
    return s > TableScaleOfQuality(93) ? 250000 + (s < 100 ? (100 - s) * 500 : 0) : 400000;
  };
  ASSERT_LE(size(TableScaleOfQuality(90)), 300000);
  FakeEncoder fake{[&](double s, bool) { return size(s); }};
  const BestSearchResult r = SearchBestQuality(300000, fake.Trials(), nullptr);
  EXPECT_EQ(r.quality, 93);
  EXPECT_LE(r.bytes, 300000);
  EXPECT_EQ(r.bytes, size(r.encoding.tableScale - r.encoding.tenths / 10.0));
}

TEST(BestSearch, LimitBelowQualityOneKeepsQualityOneOverTheLimit) {
  FakeEncoder fake{[](double s, bool) { return Smooth(s); }};
  const BestSearchResult r = SearchBestQuality(1000, fake.Trials(), nullptr);
  EXPECT_TRUE(r.overLimit);
  EXPECT_EQ(r.quality, 1);
  EXPECT_EQ(r.encoding.tableScale, 5000);
  EXPECT_EQ(r.bytes, Smooth(5000));
  EXPECT_EQ(fake.Trials(true), 0);
  // What the refusal reports: the smallest of all the files tried.
  int64_t smallest = INT64_MAX;
  for (const auto& b : fake.batches)
    for (const TunedEncoding& e : b)
      smallest = std::min(smallest, Smooth(e.tableScale - e.tenths / 10.0));
  EXPECT_EQ(r.smallestBytes, smallest);
}

TEST(BestSearch, LimitAboveQualityHundredTakesAllOnesTablesAndAsksAboutFullChroma) {
  for (bool prefer : {false, true}) {
    FakeEncoder fake{[](double s, bool full) { return Smooth(s) + (full ? 1000 : 0); }};
    int asked = 0;
    const BestSearchResult r = SearchBestQuality(
        10'000'000, fake.Trials(), [&](const TunedEncoding& full, const TunedEncoding& reduced) {
          ++asked;
          EXPECT_TRUE(full.fullChroma);
          EXPECT_EQ(full.tableScale, 0);
          EXPECT_EQ(reduced.tableScale, 0);
          return prefer;
        });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r.quality, 100);
    EXPECT_EQ(r.encoding.tableScale, 0);
    EXPECT_EQ(r.encoding.fullChroma, prefer);
    EXPECT_EQ(r.bytes, Smooth(0) + (prefer ? 1000 : 0));
    EXPECT_FALSE(r.overLimit);
  }
}

TEST(BestSearch, FullChromaOnlyFromQualityNinetyAndOnlyWhenItFits) {
  struct Case {
    int64_t limit;
    int64_t fullExtra;  // how much larger a 4:4:4 file is
    bool expectFull;
  } cases[] = {
      {Smooth(TableScaleOfQuality(80)), 0, false},       // below 90: never tried
      {Smooth(TableScaleOfQuality(95)), 300, true},      // fits at 90 or more: preferred
      {Smooth(TableScaleOfQuality(91)), 200000, false},  // would need quality below 90
  };
  for (const Case& c : cases) {
    FakeEncoder fake{[&](double s, bool full) { return Smooth(s) + (full ? c.fullExtra : 0); }};
    const BestSearchResult r = SearchBestQuality(
        c.limit, fake.Trials(), [](const TunedEncoding&, const TunedEncoding&) { return true; });
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(r.encoding.fullChroma, c.expectFull);
    EXPECT_LE(r.bytes, c.limit);
    for (const auto& b : fake.batches)
      for (const TunedEncoding& e : b)
        if (e.fullChroma) {
          EXPECT_LE(e.tableScale, TableScaleOfQuality(90));
        }
    if (c.limit < Smooth(TableScaleOfQuality(90))) {
      EXPECT_EQ(fake.Trials(true), 0);
    }
    if (c.expectFull) {
      const auto finest = FinestByHand([&](int s) { return Smooth(s) + c.fullExtra; }, c.limit);
      EXPECT_EQ(r.encoding.tableScale, finest);
    }
  }
}

// The finest tenth of a percent of scale whose size fits, by trying them all.
double FinestTenthByHand(const std::function<int64_t(double)>& size, int64_t limit) {
  for (int t = 0; t <= 50000; ++t)
    if (size(t / 10.0) <= limit) return t / 10.0;
  return -1;
}

double KeptScale(const BestSearchResult& r) {
  return r.encoding.tableScale - r.encoding.tenths / 10.0;
}

// Sizes that fall smoothly as the tables get coarser, as a photograph's do, some with the steps
// that whole table entries make: the search places its trials by the sizes it has seen, so it needs
// far fewer rounds than splitting the range, and still ends on the finest tenth that fits.
TEST(BestSearch, PredictedTrialsFindTheFinestTenthInFewRounds) {
  struct Curve {
    const char* name;
    std::function<int64_t(double)> size;
  } curves[] = {
      {"power", [](double s) { return std::llround(2e6 * std::pow(s + 1, -0.75)); }},
      {"hyperbola", [](double s) { return std::llround(50000 + 3e6 / (s + 5)); }},
      {"steps", [](double s) { return std::llround(2e6 * std::pow(std::floor(s) + 1.3, -0.8)); }},
      {"steep", [](double s) { return std::llround(9e6 * std::pow(s + 2, -1.6)); }},
  };
  size_t rounds = 0, cases = 0;
  for (const Curve& c : curves)
    for (int64_t limit : {60000, 150000, 240000, 307200, 450000, 800000}) {
      SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(limit));
      // No 4:4:4 files here: only the 4:2:0 search's rounds count.
      FakeEncoder fake{[&](double s, bool full) { return c.size(s) * (full ? 3 : 1); }};
      const BestSearchResult r = SearchBestQuality(limit, fake.Trials(), nullptr);
      const double finest = FinestTenthByHand(c.size, limit);
      if (finest < 0) {
        EXPECT_TRUE(r.overLimit);
        continue;
      }
      EXPECT_DOUBLE_EQ(KeptScale(r), finest);
      EXPECT_EQ(r.bytes, c.size(finest));
      EXPECT_FALSE(r.encoding.fullChroma);
      if (r.quality < 100) {
        EXPECT_LT(TableScaleOfQuality(r.quality + 1), finest) << "the quality of the kept scale";
      }
      EXPECT_GE(TableScaleOfQuality(r.quality), finest);
      for (const auto& b : fake.batches) EXPECT_LE(b.size(), 2u);
      EXPECT_LE(fake.batches.size(), 9u);
      rounds += fake.batches.size();
      ++cases;
    }
  // Splitting in three took 8 rounds of up to two trials on such curves.
  EXPECT_LE(double(rounds) / double(cases), 5.5);
}

// A cliff the sizes seen so far do not foretell, and a long flat stretch: the predictions are then
// far off, and the search falls back on splitting the range, still ending on the finest tenth.
TEST(BestSearch, MisleadingSizesStillEndOnTheFinestTenth) {
  struct Curve {
    const char* name;
    std::function<int64_t(double)> size;
  } curves[] = {
      {"cliff", [](double s) { return s < 27.3 ? 900000 : std::llround(200000 - 100 * s); }},
      {"flat", [](double s) { return s < 3     ? 500000
                                     : s < 900 ? 280000
                                               : 100000; }},
      {"wall", [](double s) { return s < 4321.7 ? 1000000 : 20000; }},
  };
  for (const Curve& c : curves)
    for (int64_t limit : {199000, 290000, 300000, 600000}) {
      SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(limit));
      FakeEncoder fake{[&](double s, bool) { return c.size(s); }};
      const BestSearchResult r = SearchBestQuality(
          limit, fake.Trials(), [](const TunedEncoding&, const TunedEncoding&) { return false; });
      const double finest = FinestTenthByHand(c.size, limit);
      ASSERT_GE(finest, 0);
      EXPECT_DOUBLE_EQ(KeptScale(r), finest);
      EXPECT_EQ(r.bytes, c.size(finest));
      // Splitting the whole range in three takes about 10 rounds; every third round at least
      // does that here.
      EXPECT_LE(fake.batches.size(), 24u);
    }
}

// The 4:4:4 search runs in the slots the 4:2:0 one leaves: together they take fewer rounds than one
// after the other, and each ends on its own finest tenth.
TEST(BestSearch, FullChromaSearchSharesTheRoundsAndFindsItsOwnFinestTenth) {
  auto reduced = [](double s) { return std::llround(2e6 * std::pow(s + 1, -0.75)); };
  for (double extra : {1.1, 1.25, 1.5}) {
    auto full = [&](double s) { return std::llround(double(reduced(s)) * extra); };
    for (int64_t limit : {250000, 400000, 700000}) {
      SCOPED_TRACE(std::to_string(extra) + " within " + std::to_string(limit));
      FakeEncoder fake{[&](double s, bool f) { return f ? full(s) : reduced(s); }};
      TunedEncoding asked;
      const BestSearchResult r = SearchBestQuality(
          limit, fake.Trials(), [&](const TunedEncoding& f, const TunedEncoding&) {
            asked = f;
            return true;
          });
      const double finestFull = FinestTenthByHand(full, limit);
      if (finestFull > TableScaleOfQuality(90)) {
        EXPECT_FALSE(r.encoding.fullChroma) << "4:4:4 only from quality 90";
        continue;
      }
      EXPECT_TRUE(r.encoding.fullChroma);
      EXPECT_DOUBLE_EQ(KeptScale(r), finestFull);
      EXPECT_EQ(asked, r.encoding);
      EXPECT_EQ(r.bytes, full(finestFull));
      for (const auto& b : fake.batches) EXPECT_LE(b.size(), 2u);
      EXPECT_LE(fake.batches.size(), 10u);
    }
  }
}

// Estimates that guide the search: what the trials would measure, off by a share that changes
// with the scale (as rounded levels' sizes are from trellised ones), counted as they are asked.
// Trellised estimates are `trellised` when given, else the same as the rounded ones.
struct Guide {
  std::function<int64_t(double scale, bool full)> size;
  std::function<int64_t(double scale, bool full)> trellised = nullptr;
  int asked = 0;
  size_t widest = 0;
  TrialBatch Estimates() {
    return [this](const std::vector<TunedEncoding>& wanted) {
      widest = std::max(widest, wanted.size());
      std::vector<int64_t> sizes;
      for (const TunedEncoding& e : wanted) {
        ++asked;
        const double s = e.tableScale - e.tenths / 10.0;
        sizes.push_back(e.trellis && trellised ? trellised(s, e.fullChroma)
                                               : size(s, e.fullChroma));
      }
      return sizes;
    };
  }
};

// A trellised estimate near the trials (as one that counts the same rows as the rounded one is)
// gives the ratio before any trial: the trials then mostly only check the boundary.
TEST(BestSearch, TrellisedEstimateSparesTheFirstTrial) {
  auto size = [](double s) { return std::llround(2e6 * std::pow(s + 1, -0.75)); };
  auto share = [](double s) { return 1.1 + 0.05 * std::log(s + 1); };
  int withTrellised = 0, without = 0, cases = 0;
  for (int64_t limit : {60000, 150000, 307200, 450000, 800000}) {
    SCOPED_TRACE(limit);
    for (bool near : {true, false}) {
      FakeEncoder fake{[&](double s, bool) { return size(s); }};
      Guide guide{[&](double s, bool) { return std::llround(double(size(s)) * share(s)); }};
      if (near)
        guide.trellised = [&](double s, bool) { return std::llround(double(size(s)) * 1.0005); };
      const BestSearchResult r =
          SearchBestQuality(limit, fake.Trials(), nullptr, guide.Estimates());
      EXPECT_DOUBLE_EQ(KeptScale(r), FinestTenthByHand(size, limit));
      (near ? withTrellised : without) += r.encodings;
    }
    ++cases;
  }
  // A third fewer trials (here 18 against 29 in 5 searches): the first trial no longer measures
  // the ratio, nor misses by as much.
  EXPECT_LE(3 * withTrellised, 2 * without) << withTrellised << " against " << without;
  EXPECT_LE(double(withTrellised) / cases, 4.0);
}

// With estimates the trials only check where the estimates put the limit: the same finest tenth
// (and whole quality) as the trials' own search, in a few trials, however the estimates are off,
// and never a file over the limit.
TEST(BestSearch, EstimatesGuideTheTrialsToTheSameFinestTenth) {
  struct Curve {
    const char* name;
    std::function<int64_t(double)> size;
  } curves[] = {
      {"power", [](double s) { return std::llround(2e6 * std::pow(s + 1, -0.75)); }},
      {"steps", [](double s) { return std::llround(2e6 * std::pow(std::floor(s) + 1.3, -0.8)); }},
      {"steep", [](double s) { return std::llround(9e6 * std::pow(s + 2, -1.6)); }},
  };
  struct Off {
    const char* name;
    std::function<double(double)> share;  // estimate over trial at a scale
  } offs[] = {
      {"exact", [](double) { return 1.0; }},
      {"larger", [](double) { return 1.25; }},
      {"drifting", [](double s) { return 1.1 + 0.05 * std::log(s + 1); }},
      {"smaller", [](double s) { return 0.7 + 0.001 * s; }},
  };
  int trials = 0, cases = 0;
  for (const Curve& c : curves)
    for (const Off& off : offs)
      for (int64_t limit : {60000, 150000, 307200, 800000}) {
        SCOPED_TRACE(std::string(c.name) + ", " + off.name + " within " + std::to_string(limit));
        FakeEncoder fake{[&](double s, bool full) { return c.size(s) * (full ? 3 : 1); }};
        Guide guide{[&](double s, bool full) {
          return std::llround(double(fake.size(s, full)) * off.share(s));
        }};
        const BestSearchResult r =
            SearchBestQuality(limit, fake.Trials(), nullptr, guide.Estimates());
        const double finest = FinestTenthByHand(c.size, limit);
        if (finest < 0) {
          EXPECT_TRUE(r.overLimit);
          EXPECT_EQ(r.bytes, c.size(5000));
          continue;
        }
        EXPECT_FALSE(r.overLimit);
        EXPECT_DOUBLE_EQ(KeptScale(r), finest);
        EXPECT_EQ(r.bytes, c.size(finest));
        EXPECT_LE(r.bytes, limit);
        EXPECT_EQ(r.quality,
                  SearchBestQuality(limit, FakeEncoder{fake.size}.Trials(), nullptr).quality);
        EXPECT_LE(guide.widest, 2u) << "two estimates at a time";
        for (const auto& b : fake.batches) EXPECT_LE(b.size(), 2u);
        EXPECT_EQ(r.encodings, fake.Trials(false));
        trials += r.encodings;
        ++cases;
      }
  // Without estimates these take 8 to 12 trials each.
  EXPECT_LE(double(trials) / cases, 5.0);
}

// Estimates that tell nothing (the same size everywhere, or sizes that grow with the scale): the
// trials finish the search on their own and still end on the finest tenth.
TEST(BestSearch, MisleadingEstimatesLeaveTheSearchToTheTrials) {
  auto size = [](double s) { return std::llround(2e6 * std::pow(s + 1, -0.75)); };
  const std::function<int64_t(double)> wrong[] = {
      [](double) { return int64_t(300000); },
      [](double s) { return std::llround(1000 * s + 1000); },
      [](double s) { return s < 2000 ? int64_t(1) : int64_t(1e9); },
  };
  for (size_t w = 0; w < std::size(wrong); ++w)
    for (int64_t limit : {150000, 307200, 800000}) {
      SCOPED_TRACE(std::to_string(w) + " within " + std::to_string(limit));
      FakeEncoder fake{[&](double s, bool) { return size(s); }};
      Guide guide{[&](double s, bool) { return wrong[w](s); }};
      const BestSearchResult r =
          SearchBestQuality(limit, fake.Trials(), nullptr, guide.Estimates());
      EXPECT_DOUBLE_EQ(KeptScale(r), FinestTenthByHand(size, limit));
      EXPECT_LE(r.bytes, limit);
      EXPECT_LE(fake.batches.size(), 24u);
    }
}

// A whole quality finer that fits above ones that do not is tried when its estimate shows it near
// the limit, even a little over it (the estimates show the bumps that whole table entries make, as
// the trials do, but not to the byte).
TEST(BestSearch, EstimatesNearTheLimitBringTheFinerQualityThatFits) {
  // Quality 90 fits and a tenth finer does not; 92 is smaller than 91 and fits.
  auto size = [](double s) -> int64_t {
    if (s == TableScaleOfQuality(92)) return 295000;
    return std::llround(300000 + (20 - s) * 15000);
  };
  for (double share : {1.0, 1.03}) {  // estimate over trial, at quality 92 only
    SCOPED_TRACE(share);
    FakeEncoder fake{[&](double s, bool) { return size(s); }};
    Guide guide{[&](double s, bool) {
      return std::llround(double(size(s)) * (s == TableScaleOfQuality(92) ? share : 1.0));
    }};
    const BestSearchResult r = SearchBestQuality(300000, fake.Trials(), nullptr, guide.Estimates());
    EXPECT_EQ(r.quality, 92);
    EXPECT_EQ(r.bytes, 295000);
  }
}

// With estimates the 4:4:4 search follows the 4:2:0 one, from quality 90 only, and ends on its own
// finest tenth; a 4:4:4 file whose estimate is over the limit even at quality 90 is not tried.
TEST(BestSearch, EstimatesGuideTheFullChromaSearchToo) {
  auto reduced = [](double s) { return std::llround(2e6 * std::pow(s + 1, -0.75)); };
  for (double extra : {1.1, 1.25, 1.5})
    for (int64_t limit : {250000, 400000, 700000}) {
      SCOPED_TRACE(std::to_string(extra) + " within " + std::to_string(limit));
      auto full = [&](double s) { return std::llround(double(reduced(s)) * extra); };
      FakeEncoder fake{[&](double s, bool f) { return f ? full(s) : reduced(s); }};
      Guide guide{[&](double s, bool f) { return std::llround(double(fake.size(s, f)) * 1.2); }};
      const BestSearchResult r = SearchBestQuality(
          limit, fake.Trials(), [](const TunedEncoding&, const TunedEncoding&) { return true; },
          guide.Estimates());
      const double finestFull = FinestTenthByHand(full, limit);
      EXPECT_LE(r.bytes, limit);
      for (const auto& b : fake.batches)
        for (const TunedEncoding& e : b)
          if (e.fullChroma) {
            EXPECT_LE(e.tableScale, TableScaleOfQuality(90));
          }
      if (finestFull > TableScaleOfQuality(90)) {
        EXPECT_FALSE(r.encoding.fullChroma) << "4:4:4 only from quality 90";
        if (full(TableScaleOfQuality(90)) > 1.05 * double(limit)) {
          EXPECT_EQ(fake.Trials(true), 0);
        }
        continue;
      }
      EXPECT_TRUE(r.encoding.fullChroma);
      EXPECT_DOUBLE_EQ(KeptScale(r), finestFull);
      EXPECT_EQ(r.bytes, full(finestFull));
    }
}
}  // namespace
}  // namespace kv
