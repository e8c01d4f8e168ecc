// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/UserDataFile.h"

#include <cstdio>
#include <sstream>

#include "config/SettingsValues.h"
#include "config/TextRoutines.h"
#include "platform/Files.h"
#include "platform/TextDecoding.h"

namespace kv {

namespace {
constexpr int MaxDamagedCopies = 100;

// "club limits = 1024 768 200": three integers separated by blanks; anything else changes nothing.
// Older versions find none of their keys in the line and pass over it.
void ReadSeenClubLimits(WorkState& state, const std::string& line) {
  std::string value;
  if (!ReadTextSetting(value, line, "club limits =", LineEndChar)) return;
  std::istringstream words(value);
  std::vector<int> numbers;
  for (std::string word; words >> word;) {
    const std::optional<int> number = ParseInt32(word);
    if (!number) return;
    numbers.push_back(*number);
  }
  if (numbers.size() != 3) return;
  state.SeenClubWidth = numbers[0];
  state.SeenClubHeight = numbers[1];
  state.SeenClubSize = numbers[2];
}

// A folder as a setting's value: "%", "=", "<" and ">" (which no key may meet in the line), control
// characters and a blank at either end (which reading trims) are written as "%" and two hex digits;
// so are the bytes from 0x80 of a name that is not UTF-8 (an old stick's Latin-1 folder), which
// would make the whole file read as Windows-1252.
std::string EscapedFolder(const std::string& folder) {
  const bool raw = !IsValidUtf8(folder);
  std::string out;
  for (size_t i = 0; i < folder.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(folder[i]);
    const bool end = i == 0 || i + 1 == folder.size();
    if (c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '<' || c == '>' ||
        (c == ' ' && end) || (raw && c >= 0x80)) {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    } else {
      out += char(c);
    }
  }
  return out;
}

// "picture folder = ..." and "entry folder = ...": keys older versions do not know, so they pass
// over the lines; an empty value changes nothing.
void ReadFolder(std::string& folder, const std::string& line, const char* key) {
  std::string value;
  if (ReadTextSetting(value, line, key, LineEndChar) && !value.empty())
    folder = PercentDecoded(value);
}

// An earlier copy of the same file needs no second one; an unreadable one counts as different.
bool SameBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  try {
    return FileExists(path) && ReadFileBytes(path) == bytes;
  } catch (const KvError&) {
    return false;
  }
}
}  // namespace

std::string UserDataPathFor(const std::string& appDataFolder, const std::string& rulesPath) {
  if (appDataFolder.empty()) return {};
  std::string folder = appDataFolder;
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + FileNamePart(rulesPath);
}

bool ReadUserDataLines(WorkState& state, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line == "END OF DATA" || line == "END OF USER DATA") return true;
    ReadTextSetting(state.MemberId, line, "member = ", LineEndChar);
    ReadIntSetting(state.WidthLimit, line, "width <=", 'p');
    ReadIntSetting(state.HeightLimit, line, "height <=", 'p');
    ReadIntSetting(state.SizeLimit, line, "file size <=", 'k');
    std::string show;
    if (ReadTextSetting(show, line, "show setup page =", LineEndChar))
      state.ShowSetupPage = show == "true";  // only the exact text; TRUE and yes mean false
    std::string best;
    if (ReadTextSetting(best, line, "best quality =", LineEndChar))
      state.BestQuality = best == "yes";
    ReadSeenClubLimits(state, line);
    ReadFolder(state.PictureFolder, line, "picture folder =");
    ReadFolder(state.EntryFolder, line, "entry folder =");
  }
  return false;
}

std::string ReadUserDataFile(WorkState& state) {
  // Anything else at the path (a folder, a named pipe) is refused by the reader with its reason.
  if (!PathExists(state.UserDataPath)) return {};
  const TextFile file = ReadTextFile(state.UserDataPath);
  // A NUL alone, in a file read to its end, loses nothing: what follows it is read as ever.
  const bool whole = ReadUserDataLines(state, file.lines) && !file.undecodable;
  if (whole) return {};
  return file.problem.empty() ? "it ends before its \"END OF USER DATA\" line" : file.problem;
}

std::vector<std::string> KeepDamagedUserData(const std::string& path, const std::string& reason) {
  std::vector<std::string> lines = {"The user data file \"" + path +
                                    "\" could not be read whole: " + reason + "."};
  try {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::string kept;
    for (int n = 1; kept.empty() && n <= MaxDamagedCopies; ++n) {
      const std::string name = path + ".damaged" + (n == 1 ? "" : "." + std::to_string(n));
      if (PathExists(name)) {
        if (SameBytes(name, bytes)) kept = name;
        continue;
      }
      try {
        WriteFileAtomic(name, bytes.data(), bytes.size(), WriteMode::NoReplace);
        kept = name;
      } catch (const NameTakenError&) {
        // Another run kept one under this name meanwhile: the next name, or that one if the same.
        if (SameBytes(name, bytes)) kept = name;
      }
    }
    if (kept.empty())
      throw KvError("every name up to \"" + path + ".damaged." + std::to_string(MaxDamagedCopies) +
                    "\" is taken");
    lines.push_back("A copy of it is kept as \"" + kept +
                    "\"; check the settings, some may be missing.");
  } catch (const KvError& e) {
    lines.push_back(std::string("No copy of it could be kept: ") + e.what() + ".");
  }
  return lines;
}

std::vector<std::string> UserDataLines(const WorkState& s) {
  std::vector<std::string> lines = {"KESTROVANE DATA", "saved at " + s.DateStamp};
  if (s.MemberId != "*") lines.push_back("member = " + s.MemberId);
  lines.push_back("width <= " + std::to_string(s.WidthLimit) + " pixels");
  lines.push_back("height <= " + std::to_string(s.HeightLimit) + " pixels");
  lines.push_back("file size <= " + std::to_string(s.SizeLimit) + " kilobytes");
  lines.push_back(std::string("show setup page = ") + (s.ShowSetupPage ? "true" : "false"));
  // Written only when chosen, so the file of a user who never chose it stays as it always was.
  if (s.BestQuality) lines.push_back("best quality = yes");
  if (!s.PictureFolder.empty())
    lines.push_back("picture folder = " + EscapedFolder(s.PictureFolder));
  if (!s.EntryFolder.empty()) lines.push_back("entry folder = " + EscapedFolder(s.EntryFolder));
  // Only a member who keeps limits of their own needs it: with the club's, a change of rules shows.
  if (LimitsDifferFromClub(s) && (s.SeenClubWidth || s.SeenClubHeight || s.SeenClubSize))
    lines.push_back("club limits = " + std::to_string(s.SeenClubWidth) + " " +
                    std::to_string(s.SeenClubHeight) + " " + std::to_string(s.SeenClubSize));
  lines.push_back("END OF USER DATA");
  lines.push_back(" ");
  lines.push_back("FILE NAME FORMAT = " + s.FormatLabel + " : " + s.FileNameTemplate);
  lines.push_back("where:");
  for (size_t i = 0; i < s.FieldCodes.size(); ++i)
    if (!s.FieldCodes[i].empty())
      lines.push_back(s.FieldCodes[i] + " = " + s.FieldLabels[i] + " : " + s.FieldKinds[i]);
  if (!s.ChangeText.empty()) lines.push_back("change " + s.ChangeText);
  lines.push_back("END OF FORMAT DATA");
  lines.push_back(" ");
  lines.push_back("LOG " + s.DateStamp);
  // The log text and one more line end, cut at CR LF: each log line, then one empty line. Lone CR
  // or LF stay inside their line, so the bytes written are exactly the log's.
  const std::string log = s.LogText + LineBreak;
  for (size_t start = 0, end; (end = log.find(LineBreak, start)) != std::string::npos;
       start = end + 2)
    lines.push_back(log.substr(start, end - start));
  lines.push_back("END OF LOG");
  return lines;
}

void OfferBestQualityToNewMember(WorkState& state) {
  if (state.UserDataPath.empty() || !PathExists(state.UserDataPath)) state.BestQuality = true;
}

void WriteUserDataFile(const WorkState& state) {
  if (state.UserDataPath.empty()) return;
  WriteTextLines(state.UserDataPath, UserDataLines(state));
}

}  // namespace kv
