// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/HeldPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "imaging/JpegCodec.h"
#include "imaging/PictureFile.h"
#include "imaging/PictureStream.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "saving/EntryWriter.h"
#include "workflow/Workflow.h"

namespace kv {

namespace {

// The source may be staged or mounted anywhere; the member knows the picture by shownPath.
template <class Step>
auto NamingShown(const std::string& source, const std::string& shown, Step step) {
  try {
    return step();
  } catch (const KvError& e) {
    std::string message = e.what();
    const std::string quoted = "\"" + source + "\"";
    if (const size_t at = message.find(quoted); at != std::string::npos && source != shown)
      message.replace(at, quoted.size(), "\"" + shown + "\"");
    throw KvError(message);
  }
}

// The desktop keeps the picture it loaded; here the file is read again, and must be that one.
void CheckSameFile(const HeldPicture& held, int64_t fileSize, int width, int height) {
  if (fileSize != held.fileSize || width != held.storedWidth || height != held.storedHeight)
    throw KvError(PictureFileMessage(held.source, "the file has changed since it was loaded"));
}

int Quarters(const std::vector<QuarterTurn>& turns) {
  int q = 0;
  for (QuarterTurn t : turns) q += t == QuarterTurn::Clockwise ? 1 : 3;
  return q % 4;
}

PictureOrigin TurnedOrigin(int width, int height, int orientation,
                           const std::vector<QuarterTurn>& turns) {
  PictureOrigin o = PictureOrigin::Loaded({}, 0, width, height, orientation);
  for (QuarterTurn t : turns) o = o.Turned(t);
  return o;
}

Bitmap Upright(const Bitmap& stored, const PictureOrigin& origin) {
  return TurnedWindow(stored, origin, Rect{0, 0, origin.TurnedWidth(), origin.TurnedHeight()});
}

}  // namespace

PictureOrigin HeldPicture::Origin() const {
  return TurnedOrigin(storedWidth, storedHeight, orientation, turns);
}

std::optional<Rect> ClippedToHeld(const HeldPicture& held, const Rect& selection) {
  const Rect r{std::max(selection.left, 0), std::max(selection.top, 0),
               std::min(selection.right, held.Width()), std::min(selection.bottom, held.Height())};
  if (r.Width() <= 0 || r.Height() <= 0) return std::nullopt;
  return r;
}

int DisplayDenominator(int width, int height, int screenWidth, int screenHeight) {
  if (screenWidth < 1 || screenHeight < 1) return 1;
  // Fitted to the screen, the side with the larger ratio meets it; the reduced picture must still
  // have that side's pixels.
  for (int d = 8; d > 1; d /= 2)
    if (int64_t(d) * screenWidth <= width || int64_t(d) * screenHeight <= height) return d;
  return 1;
}

std::string LoadHeld(WorkState& s, const std::string& source, const std::string& shownPath,
                     int screenWidth, int screenHeight, std::optional<HeldPicture>& held) {
  return NamingShown(source, shownPath, [&] {
    if (LowerAscii(ExtensionPart(source)) == ".jpg") {
      JpegRowReader reader(source, ConformingBytesLimit(s),
                           [&](int w, int h, const SourceMetadata& m) {
                             const bool sideways = m.orientation >= 5 && m.orientation <= 8;
                             return DisplayDenominator(sideways ? h : w, sideways ? w : h,
                                                       screenWidth, screenHeight);
                           });
      if (reader.Denominator() > 1) {
        HeldPicture h;
        h.source = source;
        h.fileSize = reader.FileSize();
        h.storedWidth = reader.PictureWidth();
        h.storedHeight = reader.PictureHeight();
        h.orientation = reader.Metadata().orientation;
        h.denominator = reader.Denominator();
        Bitmap stored(reader.Width(), reader.Height());
        int bpp = 0;
        for (int y = 0; y < stored.Height(); ++y) reader.ReadRow(RowAddress(stored, y, bpp));
        h.display = MakeBitmap(
            Upright(stored, TurnedOrigin(stored.Width(), stored.Height(), h.orientation, {})));
        // Read whole: from here on nothing fails.
        Workflow work(s);
        work.TakePicturePath(shownPath);
        s.PictureMetadata = StreamedMetadata(reader);
        s.WorkBitmap = h.display;
        std::string line = work.CompareWithLimits(shownPath, h.Width(), h.Height(),
                                                  reader.FileSize(), reader.KeptBytes());
        held = std::move(h);
        return line;
      }
    }
    std::string line = Workflow(s).Load(source);
    s.PicturePath = shownPath;  // the same file name: the names taken from it stand
    held.reset();
    return line;
  });
}

HeldPicture TurnHeld(const HeldPicture& held, QuarterTurn turn) {
  HeldPicture h = held;
  h.turns.push_back(turn);
  h.display = MakeBitmap(RotateBitmap(turn, *held.display));
  return h;
}

Bitmap FitHeld(const WorkState& s, const HeldPicture& held, const std::optional<Rect>& crop) {
  return NamingShown(held.source, s.PicturePath, [&]() -> Bitmap {
    const Rect c = crop.value_or(Rect{0, 0, held.Width(), held.Height()});
    CheckFitsWithinLimits(s.PicturePath, c.Width(), c.Height(), s.WidthLimit, s.HeightLimit);
    const int q = Quarters(held.turns);
    const std::optional<QuarterTurn> turn = q == 1   ? std::optional(QuarterTurn::Clockwise)
                                            : q == 3 ? std::optional(QuarterTurn::Anticlockwise)
                                                     : std::nullopt;
    const StreamTurn streamed = q == 2 ? StreamTurn{} : StreamedTurn(held.orientation, turn);
    if (streamed.streamable) {
      JpegRowReader reader(held.source, -1, [&](int w, int h, const SourceMetadata& m) {
        return s.BestQuality ? StreamedDenominator(w, h, m.orientation, turn, crop, s.WidthLimit,
                                                   s.HeightLimit)
                             : 1;
      });
      CheckSameFile(held, reader.FileSize(), reader.PictureWidth(), reader.PictureHeight());
      return StreamTurnCropFit(reader, streamed.turn, c, s.WidthLimit, s.HeightLimit,
                               s.BestQuality);
    }
    // Rows that cannot be streamed so: the window's steps on the whole picture, taken one by one.
    WorkState whole;
    whole.WidthLimit = s.WidthLimit;
    whole.HeightLimit = s.HeightLimit;
    whole.BestQuality = s.BestQuality;
    whole.PicturePath = s.PicturePath;
    Workflow work(whole);
    work.Load(held.source);
    const PictureOrigin* origin = whole.WorkBitmap->Origin().get();
    CheckSameFile(held, origin ? origin->fileSize : -1, origin ? origin->storedWidth : 0,
                  origin ? origin->storedHeight : 0);
    for (QuarterTurn t : held.turns) work.Turn(t);
    if (crop) work.Crop(*crop);
    work.Fit();
    return std::move(*whole.WorkBitmap);
  });
}

Bitmap HeldRegion(const WorkState& s, const HeldPicture& held, const Rect& area) {
  const PictureOrigin o = held.Origin();
  const Rect r{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, o.TurnedWidth()),
               std::min(area.bottom, o.TurnedHeight())};
  if (r.Width() <= 0 || r.Height() <= 0) return {};
  return NamingShown(held.source, s.PicturePath, [&] {
    // The stored pixels under the area: each turned side runs along one stored side.
    const auto along = [&](const PictureOrigin::Axis& a, int first, int end, int32_t& lo,
                           int32_t& hi) {
      const int length = a.alongStoredHeight ? held.storedHeight : held.storedWidth;
      lo = a.reversed ? length - end : first;
      hi = a.reversed ? length - first : end;
    };
    Rect stored;
    if (o.across.alongStoredHeight) {
      along(o.across, r.left, r.right, stored.top, stored.bottom);
      along(o.down, r.top, r.bottom, stored.left, stored.right);
    } else {
      along(o.across, r.left, r.right, stored.left, stored.right);
      along(o.down, r.top, r.bottom, stored.top, stored.bottom);
    }
    JpegRowReader reader(held.source);
    CheckSameFile(held, reader.FileSize(), reader.PictureWidth(), reader.PictureHeight());
    reader.CropColumns(stored.left, stored.right);
    reader.SkipRows(stored.top);
    Bitmap part(stored.Width(), stored.Height());
    std::vector<uint8_t> row(size_t(reader.Width()) * 3);
    const size_t skipped = size_t(stored.left - reader.FirstColumn()) * 3;
    int bpp = 0;
    for (int y = 0; y < part.Height(); ++y) {
      reader.ReadRow(row.data());
      std::memcpy(RowAddress(part, y, bpp), row.data() + skipped, size_t(part.Width()) * 3);
    }
    // The stored part turned as the whole picture is: the area.
    const PictureOrigin partOrigin =
        TurnedOrigin(part.Width(), part.Height(), held.orientation, held.turns);
    if (partOrigin.across == PictureOrigin::Axis{} &&
        partOrigin.down == PictureOrigin::Axis{true, false})
      return part;  // upright as stored: no copy
    return Upright(part, partOrigin);
  });
}

Rect HeldNeighbourhood(const HeldPicture& held, const Rect& area, int64_t maxPixels, int towardsX,
                       int towardsY) {
  const int64_t pictureWidth = held.Width(), pictureHeight = held.Height();
  const int64_t w = area.Width(), h = area.Height();
  const double grow = std::clamp(std::sqrt(double(maxPixels) / double(w * h)), 1.0, 3.0);
  int64_t width = std::min(pictureWidth, std::max(w, int64_t(w * grow)));
  int64_t height = std::min(pictureHeight, std::max(h, int64_t(h * grow)));
  // A narrow or low picture: what one side cannot take, the other may.
  const auto within = [&](int64_t side, int64_t other, int64_t own, int64_t length) {
    return std::clamp(std::min(maxPixels / other, 3 * own), side, length);
  };
  if (width == pictureWidth) height = within(height, width, h, pictureHeight);
  if (height == pictureHeight) width = within(width, height, w, pictureWidth);
  // Of what is added, a quarter behind a moving view and three quarters ahead.
  const auto placed = [](int64_t first, int64_t own, int64_t side, int64_t length, int towards) {
    const int64_t spare = side - own;
    const int64_t before = towards > 0 ? spare / 4 : towards < 0 ? spare - spare / 4 : spare / 2;
    return int(std::clamp(first - before, int64_t(0), length - side));
  };
  const int left = placed(area.left, w, width, pictureWidth, towardsX);
  const int top = placed(area.top, h, height, pictureHeight, towardsY);
  return Rect{left, top, left + int(width), top + int(height)};
}

const HeldViewer::Area* HeldViewer::Around(const WorkState& s, const HeldPicture& held,
                                           const Rect& area) {
  const std::optional<Rect> clipped = ClippedToHeld(held, area);
  if (!clipped) return nullptr;
  const Rect& r = *clipped;
  const auto holds = [&](const Rect& k) {
    return k.left <= r.left && k.top <= r.top && r.right <= k.right && r.bottom <= k.bottom;
  };
  const bool same = kept_ && kept_->source == held.source && kept_->fileSize == held.fileSize &&
                    kept_->turns == held.turns;
  if (!same) last_.reset();
  const std::optional<Rect> last = std::exchange(last_, r);
  if (same && holds(kept_->area.rect)) return &kept_->area;
  kept_.reset();
  const auto towards = [](int from, int to) { return (to > from) - (to < from); };
  const Rect around = HeldNeighbourhood(held, r, maxPixels_, last ? towards(last->left, r.left) : 0,
                                        last ? towards(last->top, r.top) : 0);
  Kept k{held.source, held.fileSize, held.turns, {around, HeldRegion(s, held, around)}};
  ++decodes_;
  kept_ = std::move(k);
  return &kept_->area;
}

}  // namespace kv
