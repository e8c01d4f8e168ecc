// SPDX-License-Identifier: GPL-3.0-or-later
// The page's session, natively, through the five steps on one photograph, for its peak memory:
// load, a quarter turn right, a crop of the middle (a tenth off each side), the fit, low
// sharpening and the save (member 1234, entry 01). "whole" takes the file's bytes and keeps the
// whole picture (the screen given as 0 x 0: nothing is held reduced); "held" reads the file in
// place for a 1920 x 1080 screen. The entry is written to OUT_FOLDER/entry.jpg; the view's lines go
// to standard output.
//   bench_web_session whole|held PHOTO.jpg RULES.txt OUT_FOLDER
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Session.h"
#include "platform/Files.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The answers the page sends when the member gives only the entry number.
std::vector<std::string> Answers(const kv::web::FormView& form) {
  std::vector<std::string> answers;
  for (const kv::web::FormRow& row : form.rows) {
    if (row.kind == "number")
      answers.push_back("01");
    else if (!row.choices.empty() && row.selected >= 0)
      answers.push_back(row.choices[size_t(row.selected)]);
    else
      answers.push_back(row.text);
  }
  return answers;
}

bool Report(const char* step, const kv::web::View& v) {
  std::printf("%-6s step %d  %s\n       %s\n", step, v.step, v.status.c_str(), v.info.c_str());
  if (!v.error.empty()) std::fprintf(stderr, "%s: %s\n", step, v.error.c_str());
  return v.error.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || (std::string(argv[1]) != "whole" && std::string(argv[1]) != "held")) {
    std::fprintf(stderr, "usage: %s whole|held PHOTO.jpg RULES.txt OUT_FOLDER\n", argv[0]);
    return 2;
  }
  const bool held = std::string(argv[1]) == "held";
  const std::string photo = argv[2], out = std::string(argv[4]) + "/";
  kv::web::Session s(out);
  if (const std::string error = s.SetRules(ReadAll(argv[3])); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  s.Start({2026, 12, 18});
  const kv::web::SettingsView settings = s.Settings();
  s.ApplySettings(kv::web::SettingsEntries{"1234", std::to_string(settings.defaultWidth),
                                           std::to_string(settings.defaultHeight),
                                           std::to_string(settings.defaultSize), true, false});
  const std::string name = kv::FileNamePart(photo);
  if (held)
    s.SetScreen(1920, 1080);
  else
    s.SetScreen(0, 0);
  const kv::web::View loaded = held ? s.LoadFile(name, photo) : s.Load(name, ReadAll(photo));
  if (!Report("load", loaded)) return 1;
  const kv::web::View turned = s.Turn(true);
  if (!Report("turn", turned)) return 1;
  s.ToCrop();
  const int w = turned.width, h = turned.height;
  if (!Report("crop", s.Crop({w / 10, h / 10, w - w / 10, h - h / 10}))) return 1;
  if (!Report("sharp", s.Sharpen("low"))) return 1;
  const kv::web::SaveResult saved = s.Save(Answers(s.EntryForm(false)), false);
  if (!Report("save", saved.view) || !saved.saved) return 1;
  std::ofstream(out + "entry.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(saved.bytes.data()),
             std::streamsize(saved.bytes.size()));
  return 0;
}
