// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScaledScreenMain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <fstream>

namespace kv::test {

int RunWindowTests(int argc, char** argv, const std::string& prefix,
                   const std::function<void(const std::filesystem::path& folder)>& beforeStart) {
  const auto dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  if (beforeStart) beforeStart(dir);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::filesystem::remove_all(dir);
  return result;
}

int RunOnScaledScreen(int argc, char** argv, double scale) {
  return RunWindowTests(argc, argv, "kv-scaled-", [scale](const std::filesystem::path& dir) {
    const auto config = dir / "screen.json";
    std::ofstream(config)
        << R"({"screens": [{"name": "scaled", "x": 0, "y": 0, "width": 1600, "height": 1200,
                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    const std::string platform = "offscreen:configfile=" + config.string();
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    ::setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
  });
}

}  // namespace kv::test
