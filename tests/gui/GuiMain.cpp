// SPDX-License-Identifier: GPL-3.0-or-later
// Test entry for window tests: a QApplication on the offscreen platform, and a private
// application-data folder so no test reads or writes the user's own settings.
#include <cstdlib>

#include "ScaledScreenMain.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return kv::test::RunWindowTests(argc, argv, "kv-gui-", nullptr);
}
