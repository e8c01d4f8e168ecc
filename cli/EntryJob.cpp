#include "cli/EntryJob.h"

#include <new>

#include "cli/PictureStream.h"
#include "imaging/JpegCodec.h"
#include "imaging/LanczosFit.h"
#include "imaging/PictureFile.h"
#include "imaging/Resample.h"
#include "imaging/Rotate.h"
#include "imaging/Sharpen.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "saving/EntryDetails.h"
#include "saving/EntryWriter.h"

namespace kv::cli {

namespace {

// A failure of this picture in the program's own words; the run goes on with the next picture.
struct PictureFailure {
  std::string message;
};

std::string RectText(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// The crop comes from the command line: it is checked here, since CropBitmap trusts its caller.
void CheckCrop(const Rect& r, int width, int height) {
  if (r.right <= r.left || r.bottom <= r.top)
    throw PictureFailure{"Crop rectangle " + RectText(r) + " is empty"};
  if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height)
    throw PictureFailure{"Crop rectangle " + RectText(r) + " is outside the " +
                         std::to_string(width) + "x" + std::to_string(height) + " picture"};
}

std::string EntryPathFor(const CliOptions& o, const std::string& picture, const std::string& name) {
  if (!o.outFolder) return ProposedEntryPath(picture, name);
  std::string folder = *o.outFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name + ".jpg";
}

// The entry may not replace a picture of this run, least of all the one being read, and replaces
// any other existing file only when asked to.
void CheckDestination(const CliOptions& o, const std::string& picture, const std::string& entry,
                      const std::vector<std::string>& allPictures) {
  if (SameFile(entry, picture))
    throw PictureFailure{"Entry file \"" + entry + "\" is the picture being read"};
  for (const std::string& other : allPictures)
    if (SameFile(entry, other))
      throw PictureFailure{"Entry file \"" + entry + "\" is the picture \"" + other +
                           "\" of this run"};
  if (FileExists(entry) && !o.overwrite)
    throw PictureFailure{"Entry file \"" + entry + "\" exists (--overwrite replaces it)"};
}

struct Worked {
  Bitmap picture;  // turned, cropped, fitted; empty when the file is to be copied
  bool fileConforms = false;
};

// Load (with its conformity test and load line), turn, crop and fit, as the steps do them.
Worked LoadTurnCropFit(const WorkState& s, const CliOptions& o, const std::string& path,
                       std::vector<std::string>& lines) {
  const std::string name = FileNamePart(path);
  const int64_t kb = FileSizeKb(path);
  auto conforms = [&](int w, int h) {
    return w <= s.WidthLimit && h <= s.HeightLimit && kb <= s.SizeLimit;
  };
  Worked work;
  if (LowerAscii(ExtensionPart(path)) == ".jpg" && o.turn.empty()) {
    // Without a quarter turn the rows can go straight from the decoder into the fitting.
    JpegRowReader reader(path);
    const int w = reader.Width(), h = reader.Height();
    work.fileConforms = conforms(w, h);
    lines.push_back(LoadLine(name, kb, w, h, work.fileConforms));
    const Rect crop = o.crop.value_or(Rect{0, 0, w, h});
    if (o.crop) {
      CheckCrop(crop, w, h);
      work.fileConforms = false;
    }
    if (o.sharpenAmount > 0) work.fileConforms = false;
    if (work.fileConforms)
      DecodeAndDiscard(reader);  // the copy needs no pixels, but the file must decode
    else
      work.picture = StreamCropFit(reader, crop, s.WidthLimit, s.HeightLimit, s.BestQuality);
    return work;
  }
  Bitmap picture = LoadPicture(path);
  work.fileConforms = conforms(picture.Width(), picture.Height());
  lines.push_back(LoadLine(name, kb, picture.Width(), picture.Height(), work.fileConforms));
  if (!o.turn.empty()) {
    picture = RotateBitmap(o.turn, picture);
    work.fileConforms = false;
  }
  if (o.crop) {
    CheckCrop(*o.crop, picture.Width(), picture.Height());
    picture = CropBitmap(picture, *o.crop);
    work.fileConforms = false;
  }
  work.picture = FitPicture(picture, s.WidthLimit, s.HeightLimit, s.BestQuality);
  return work;
}

void RunJob(WorkState& s, const CliOptions& o, const std::string& picture,
            const std::vector<std::string>& allPictures, JobResult& result) {
  const std::string ext = LowerAscii(ExtensionPart(picture));
  if (ext != ".jpg" && ext != ".bmp") throw PictureFailure{"Illegal file " + picture};
  s.PicturePath = picture;
  s.PictureExt = ext;
  s.PictureName = FileNamePart(picture);
  s.TitleDefault = ChangeExtension(s.PictureName, "");

  // The answers and the destination first: they cost nothing, and a refusal then costs no decoding.
  const EntryNameResult named = ComposeEntryName(s, AnswersFor(s, o));
  if (!named.Ok()) throw PictureFailure{named.message};
  const std::string entry = EntryPathFor(o, picture, named.name);
  CheckDestination(o, picture, entry, allPictures);

  Worked work = LoadTurnCropFit(s, o, picture, result.lines);
  if (o.sharpenAmount > 0) {
    const Bitmap& fitted = work.picture;
    work.picture = SharpenBitmap(fitted, SharpenRadius(fitted.Width(), fitted.Height()),
                                 o.sharpenAmount);
  }
  const EntryFileResult saved =
      SaveEntryFile(work.picture, work.fileConforms, picture, entry, s.SizeLimit, s.BestQuality);
  if (!saved.copied)
    result.lines.insert(result.lines.end(), saved.logLines.begin(), saved.logLines.end());
  result.lines.push_back(saved.statusLine);
  result.written = true;
  result.entryPath = entry;
  result.error = saved.overLimitMessage;
}

}  // namespace

std::vector<std::string> AnswersFor(const WorkState& state, const CliOptions& options) {
  const EntryForm form = BuildEntryForm(state);
  std::vector<std::string> answers = DefaultAnswers(form);
  for (const auto& [code, value] : options.answers)
    for (size_t k = 0; k < form.rows.size(); ++k) {
      const int i = form.rows[k].definition;
      if (i >= 0 && state.FieldCodes[size_t(i)] == code) answers[k] = value;
    }
  return answers;
}

JobResult MakeEntry(const WorkState& state, const CliOptions& options, const std::string& picture,
                    const std::vector<std::string>& allPictures) {
  JobResult result;
  WorkState s = state;
  try {
    RunJob(s, options, picture, allPictures, result);
  } catch (const PictureFailure& f) {
    result.error = f.message;
  } catch (const KvError& e) {
    result.error = e.what();
  } catch (const std::bad_alloc&) {
    result.error = "Not enough memory for the picture \"" + picture + "\"";
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

}  // namespace kv::cli
