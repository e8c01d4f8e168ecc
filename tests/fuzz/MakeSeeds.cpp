// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed files of the text and link fuzz targets, one subfolder each of the folder given:
// rules/, user_data/, shell_link/, command_line/, cli_options/. Usage: make_seeds <folder>
#include <cstdio>
#include <string>
#include <vector>

#include "LinkFile.h"

namespace {

void Save(const std::string& path, const std::string& bytes) {
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string root = std::string(argv[1]) + "/";

  Save(root + "rules/club.txt",
       Lines({"Example Camera Club", "width <= 1400 pixels", "height <= 1050 pixels",
              "file size <= 300 kilobytes", "file name format = member_number_title : #M_#N_#T",
              "#M = Membership number : #member", "#N = Entry number : #number/2",
              "#T = Title : #title", "change \" /_\"", "end of data"}));
  Save(root + "rules/every-kind.txt",
       Lines({"width <= 1024 pixels", "height <= 768 pixels", "file size <= 250 kilobytes",
              "file name format = all : #Y-#O_#M_#N_#T_#X_#L_#D", "#Y = Year : #year",
              "#O = Month : #month", "#M = Member : #member", "#N = Number : #number/3",
              "#T = Title : #title", "#X = Text : #text", "#L = Section : #list/A,B,Open",
              "#D = Day : #day", "change \"&+\"", "change \"\xe9/e\""}));
  Save(root + "user_data/user.txt",
       Lines({"member = 1234", "width <= 1400 pixels", "height <= 1050 pixels",
              "file size <= 300 kilobytes", "show setup page = false", "END OF DATA",
              "file name format = #M_#N_#T", "END OF USER DATA",
              "FILE \"rose.jpg\" LOADED 480 kb (1024x768) WITHIN SIZE LIMITS"}));

  const std::vector<uint8_t> link = kv::test::ShellLinkBytes("C:\\photos\\rose.jpg", 20);
  Save(root + "shell_link/rose.lnk", std::string(link.begin(), link.end()));
  const std::vector<uint8_t> bare = kv::test::ShellLinkBytes("/photos/a b.jpg", 0);
  Save(root + "shell_link/bare.lnk", std::string(bare.begin(), bare.end()));

  Save(root + "command_line/plain.txt", "\"/usr/bin/kestrovane\" \"/photos/Club night.jpg\"");
  Save(root + "command_line/bare.txt", "kestrovane /photos/rose.jpg extra");
  Save(root + "command_line/link.txt", "\"kestrovane\" \"/tmp/none.lnk\"");

  using namespace std::string_literals;
  Save(root + "cli_options/job.txt",
       "--member\0"
       "1234\0--set\0#N=07\0--rotate\0right\0--crop\0"
       "10,20,240,300\0"
       "--sharpen=low\0--out\0/tmp\0--log\0rose.jpg"s);
  Save(root + "cli_options/limits.txt",
       "--width=800\0--height\0"
       "600\0--size\0"
       "200\0--no-user-data\0--overwrite\0--\0-x.jpg"s);
  return 0;
}
