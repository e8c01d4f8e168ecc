#include "config/UserDataFile.h"

#include "config/TextRoutines.h"
#include "platform/Files.h"

namespace kv {

std::string UserDataPathFor(const std::string& appDataFolder, const std::string& rulesPath) {
  if (appDataFolder.empty()) return {};
  std::string folder = appDataFolder;
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + FileNamePart(rulesPath);
}

void ReadUserDataLines(WorkState& state, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line == "END OF DATA" || line == "END OF USER DATA") break;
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
  }
}

void ReadUserDataFile(WorkState& state) {
  // Anything else at the path (a folder, a named pipe) is refused by the reader with its reason.
  if (!PathExists(state.UserDataPath)) return;
  ReadUserDataLines(state, ReadTextLines(state.UserDataPath));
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

void WriteUserDataFile(const WorkState& state) {
  if (state.UserDataPath.empty()) return;
  WriteTextLines(state.UserDataPath, UserDataLines(state));
}

}  // namespace kv
