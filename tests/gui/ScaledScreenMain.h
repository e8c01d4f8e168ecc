// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entries of the window test programs: the application on an offscreen platform, with a
// private settings folder so that no test reads or writes the user's own.
#include <filesystem>
#include <functional>
#include <string>

namespace kv::test {

// Makes a folder named from `prefix` and the process, gives it to `beforeStart` (which may set
// the environment the application reads), starts the application, runs every test and removes
// the folder; returns the tests' exit code.
int RunWindowTests(int argc, char** argv, const std::string& prefix,
                   const std::function<void(const std::filesystem::path& folder)>& beforeStart);

// The same on a 1600 x 1200 offscreen screen shown at a scale (2 for 200 %): the platform must
// be configured before the application starts.
int RunOnScaledScreen(int argc, char** argv, double scale);

}  // namespace kv::test
