#include "saving/EntryWriter.h"

#include "imaging/JpegCodec.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "saving/BestWriter.h"

namespace kv {

std::string ProposedEntryPath(const std::string& picturePath, const std::string& entryName) {
  return FolderPart(picturePath) + entryName + ".jpg";
}

std::string OverwriteQuestion(const std::string& entryName) {
  return "OK to overwrite file " + entryName + ".jpg?";
}

std::string TrialLine(const std::string& displayName, int64_t kb, int quality) {
  return "FILE \"" + displayName + "\" SAVED " + std::to_string(kb) + " kb, q= " +
         std::to_string(quality);
}

std::string SavedLine(const std::string& displayName, int64_t kb) {
  return "FILE SAVED AS \"" + displayName + "\" " + std::to_string(kb) + " kb";
}

std::string CopyLine(const std::string& displayName) {
  return "FILE COPIED TO \"" + displayName + "\"";
}

std::string OverLimitMessage(const std::string& displayName, int64_t kb, int limitKb) {
  return "The entry \"" + displayName + "\" is " + std::to_string(kb) +
         " kb, over the limit of " + std::to_string(limitKb) + " kb";
}

SearchResult SaveWithinSizeLimit(const Bitmap& picture, int limitKb, const std::string& path,
                                 const std::string& displayName,
                                 const std::function<void(const std::string&)>& logLine) {
  std::vector<uint8_t> last;
  auto encode = [&](int quality) -> int64_t {
    try {
      last = EncodeJpeg(picture, quality);
    } catch (const KvError& e) {
      throw KvError(FileMessage(path, e.what()));
    }
    return KbOfBytes(int64_t(last.size()));
  };
  auto log = [&](int quality, int64_t kb) {
    if (logLine) logLine(TrialLine(displayName, kb, quality));
  };
  SearchResult result = SearchQuality(limitKb, encode, log);
  // The file left is the last one tried, written once and never half-written.
  WriteFileAtomic(path, last.data(), last.size());
  return result;
}

namespace {
EntryFileResult SaveBestEntryFile(const Bitmap& picture, const std::string& destination,
                                  int limitKb) {
  EntryFileResult r;
  const std::string name = FileNamePart(destination);
  const BestSearchResult search = SaveBestWithinSizeLimit(
      picture, limitKb, destination, name, [&](const std::string& line) { r.logLines.push_back(line); });
  r.logLines.push_back(BestSummaryLine(search, limitKb));
  r.kb = KbOfBytes(search.bytes);
  r.quality = search.quality;
  r.encodings = search.encodings;
  r.statusLine = SavedLine(name, r.kb);
  r.conforms = !search.overLimit;
  if (search.overLimit) r.overLimitMessage = OverLimitMessage(name, r.kb, limitKb);
  return r;
}
}  // namespace

EntryFileResult SaveEntryFile(const Bitmap& picture, bool fileConforms,
                              const std::string& copySource, const std::string& destination,
                              int limitKb, bool best) {
  EntryFileResult r;
  const std::string name = FileNamePart(destination);
  // Only a JPEG is copied: a conforming BMP must still become a JPEG entry.
  if (fileConforms && LowerAscii(ExtensionPart(copySource)) == ".jpg") {
    CopyFileReplace(copySource, destination);
    r.copied = true;
    r.conforms = true;
    r.kb = FileSizeKb(destination);
    r.statusLine = CopyLine(name);
    r.logLines.push_back(r.statusLine);
    return r;
  }
  if (best) return SaveBestEntryFile(picture, destination, limitKb);
  SearchResult search = SaveWithinSizeLimit(
      picture, limitKb, destination, name, [&](const std::string& line) { r.logLines.push_back(line); });
  r.kb = search.kb;
  r.quality = search.quality;
  r.encodings = search.encodings;
  r.statusLine = SavedLine(name, search.kb);
  r.conforms = !search.overLimit;
  if (search.overLimit) r.overLimitMessage = OverLimitMessage(name, search.kb, limitKb);
  return r;
}

}  // namespace kv
