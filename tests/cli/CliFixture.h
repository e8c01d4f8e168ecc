// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the built kestrovane-cli as a process in a fresh folder per test, with pictures and rules
// files the tests write there. The application-data folder points into that folder too, so the
// user's own settings never take part.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PictureMakers.h"

namespace kv::test {

struct RunResult {
  int status = -1;
  std::string out, err;
  std::vector<std::string> OutLines() const;
  std::vector<std::string> ErrLines() const;
};

Bytes ReadBytes(const std::string& path);

// The rules used unless a test needs others: limits 120 x 90 pixels and 30 kilobytes; entry names
// member_number_title with blanks turned into underscores.
std::vector<std::string> StandardRules();

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Write(const std::string& name, const Bytes& bytes);
  std::string WriteLines(const std::string& name, const std::vector<std::string>& lines);
  // A photograph-like JPEG (smooth gradients, noise, hard edges), 2x2 chroma unless fullChroma.
  std::string WriteJpeg(const std::string& name, int width, int height, int quality = 90,
                        bool fullChroma = false, bool progressive = false);
  // The same picture content as a 24-bit bottom-up BMP.
  std::string WriteBmp(const std::string& name, int width, int height);
  std::string MakeFolder(const std::string& name);
  // Names of the files in a folder, sorted.
  std::vector<std::string> FilesIn(const std::string& folder) const;

  // kestrovane-cli with the arguments, output captured.
  RunResult Run(const std::vector<std::string>& args) const;
  // With the standard rules file, no user data and member 1234 ahead of the arguments.
  RunResult RunStandard(const std::vector<std::string>& args) const;

  std::filesystem::path folder_;
  std::string rules_;
  std::string program;      // the program to run when not the built one
  std::string environment;  // more NAME=value words for its environment
};

}  // namespace kv::test
