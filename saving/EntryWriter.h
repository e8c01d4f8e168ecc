#pragma once
// Writing the entry file: the size-limited JPEG search over in-memory trials with one safe write of
// the result, or the byte-for-byte copy of a conforming JPEG. The save window and the headless
// entry maker both call SaveEntryFile, so they write the same bytes and the same lines.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/Raster.h"
#include "saving/SizeSearch.h"

namespace kv {

inline constexpr const char* SaveDialogFilter = "jpeg picture files (*.jpg)|*.jpg";
inline constexpr const char* SaveDialogTitle = "Save";
inline constexpr const char* FileNameChangedMessage = "File name cannot be changed here";

// The folder of the current picture (with its separator), the entry name and ".jpg".
std::string ProposedEntryPath(const std::string& picturePath, const std::string& entryName);
// "OK to overwrite file <name>.jpg?"
std::string OverwriteQuestion(const std::string& entryName);

// FILE "<name>" SAVED <kb> kb, q= <quality>
std::string TrialLine(const std::string& displayName, int64_t kb, int quality);
// FILE SAVED AS "<name>" <kb> kb
std::string SavedLine(const std::string& displayName, int64_t kb);
// FILE COPIED TO "<name>"
std::string CopyLine(const std::string& displayName);
// The error shown when the search could not bring the entry within the limit.
std::string OverLimitMessage(const std::string& displayName, int64_t kb, int limitKb);

// Encodes the picture at trial qualities in memory, calls logLine with the trial line of every
// encoding but the first, and writes the last one tried to path, once, through a temporary file in
// the same folder renamed over it. Throws KvError naming the file when encoding or writing fails;
// an existing file at path is then left as it was.
SearchResult SaveWithinSizeLimit(const Bitmap& picture, int limitKb, const std::string& path,
                                 const std::string& displayName,
                                 const std::function<void(const std::string&)>& logLine);

struct EntryFileResult {
  bool copied = false;                // the conforming JPEG was copied unchanged
  std::string statusLine;             // the copy line or the saved line
  std::vector<std::string> logLines;  // for the activity log, in order: trial lines or the copy line
  bool conforms = false;              // the file written may stand for the picture (FileConforms)
  std::string overLimitMessage;       // not empty when the entry is still over the limit
  int64_t kb = 0;
  int quality = 0;  // of the file written by the search, 0 for a copy
  int encodings = 0;
};

// Writes the entry file at destination. A conforming picture whose source is a JPEG (".jpg") is
// copied byte for byte (onto itself: nothing written); anything else is encoded by the search, or,
// when best, by the best-quality search, whose log lines end with its summary line.
// Throws KvError naming the file and the reason when reading, encoding or writing fails; nothing
// is then logged and an existing destination is left as it was.
EntryFileResult SaveEntryFile(const Bitmap& picture, bool fileConforms,
                              const std::string& copySource, const std::string& destination,
                              int limitKb, bool best = false);

}  // namespace kv
