// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A front end with little memory (the browser page) holds what it shows, not the whole picture: a
// JPEG's copy decoded at a reduced DCT scale that still covers the screen, the member's turns, and
// the file, which every later step reads again through the streamed paths. The fit makes the
// fitted picture from the file (the same bytes as the whole-picture steps), and the Pixels view
// decodes the part it shows at full size. A picture that a reduced decode cannot cover the screen
// with (or a BMP) is loaded whole, as the window loads it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/Raster.h"
#include "imaging/Rotate.h"
#include "imaging/ShrinkOnLoad.h"
#include "state/WorkState.h"

namespace kv {

struct HeldPicture {
  std::string source;  // the file read by every later step
  int64_t fileSize = 0;
  int storedWidth = 0, storedHeight = 0;  // as the file stores the picture
  int orientation = 1;                    // its EXIF orientation, 1 for none
  int denominator = 1;                    // of the display copy
  std::vector<QuarterTurn> turns;         // the member's, in order
  BitmapPtr display;                      // decoded at 1 / denominator, upright and turned

  // The full-size stored picture made upright and turned.
  PictureOrigin Origin() const;
  int Width() const { return Origin().TurnedWidth(); }
  int Height() const { return Origin().TurnedHeight(); }
};

// The selection clipped to the held picture (in its full-size pixels); none when nothing of it is
// left to crop.
std::optional<Rect> ClippedToHeld(const HeldPicture& held, const Rect& selection);

// The largest reduction (8, 4 or 2) of a width x height picture that still shows it at the size
// it has on a screenWidth x screenHeight screen (fitted, never enlarged), 1 for none.
int DisplayDenominator(int width, int height, int screenWidth, int screenHeight);

// Step 1 for such a front end: the picture at source, shown to the member as shownPath (the two
// have the same file name; the state's paths and every message name shownPath). A JPEG that a
// reduced decode covers the screen with is held: held is set and s.WorkBitmap is the display copy.
// Anything else is loaded whole by Workflow::Load and held is reset. Returns the load line with
// the picture's full size. Throws KvError as Workflow::Load does, with the state and held as they
// were.
std::string LoadHeld(WorkState& s, const std::string& source, const std::string& shownPath,
                     int screenWidth, int screenHeight, std::optional<HeldPicture>& held);

// A quarter turn of the held picture: the display copy turned, the turn added to the recipe.
HeldPicture TurnHeld(const HeldPicture& held, QuarterTurn turn);

// The fit of the held picture, cropped to crop (in the turned full-size picture's pixels, within
// it and not empty; none: the whole picture), within the state's limits, best or not as the state
// says: read from the file through the streamed paths, the bytes of the window's turns, crop and
// fit of the whole picture. A mirrored camera orientation or half a turn in all is turned whole.
// Throws KvError naming s.PicturePath when the file cannot be read, is no longer the file loaded,
// or the fit would lose a side.
Bitmap FitHeld(const WorkState& s, const HeldPicture& held, const std::optional<Rect>& crop);

// The area (in the turned full-size picture's pixels, clipped to it) at full size, decoded from
// the file; an empty bitmap for an empty area. Throws KvError as FitHeld.
Bitmap HeldRegion(const WorkState& s, const HeldPicture& held, const Rect& area);

// What the Pixels view keeps of a held picture while it is dragged: 12 million pixels (36 MB).
inline constexpr int64_t kHeldViewPixels = 12'000'000;

// The part decoded around area (in the turned full-size picture's pixels, within it, not empty):
// area grown to at most three times its width and height, at most maxPixels in all (never less
// than area; a side the picture cuts short leaves more to the other), moved back within the
// picture at its edges. It lies about area's centre, or mostly ahead of a view that moves
// (towardsX, towardsY: -1, 0 or 1 across and down), so that a drag goes on longer before the next
// decode.
Rect HeldNeighbourhood(const HeldPicture& held, const Rect& area, int64_t maxPixels,
                       int towardsX = 0, int towardsY = 0);

// The Pixels view of a held picture, dragged: each view inside the neighbourhood decoded last is
// served from it; a view outside it decodes a new neighbourhood around itself (dropping the old
// one first, so that at most one is kept), so a drag decodes once every so many steps.
class HeldViewer {
 public:
  explicit HeldViewer(int64_t maxPixels = kHeldViewPixels) : maxPixels_(maxPixels) {}
  struct Area {
    Rect rect;      // in the turned full-size picture's pixels
    Bitmap pixels;  // its pixels at full size
  };
  // The kept area that holds area (clipped to the picture), decoded from the file when none does;
  // none for an empty area. Throws KvError as HeldRegion, keeping nothing.
  const Area* Around(const WorkState& s, const HeldPicture& held, const Rect& area);
  void Forget() { kept_.reset(); }
  int Decodes() const { return decodes_; }  // how many neighbourhoods were decoded so far

 private:
  struct Kept {
    std::string source;
    int64_t fileSize = 0;
    std::vector<QuarterTurn> turns;
    Area area;
  };
  std::optional<Rect> last_;  // the view served last
  int64_t maxPixels_;
  std::optional<Kept> kept_;
  int decodes_ = 0;
};

}  // namespace kv
