#pragma once
// The entry of a test program whose windows live on a 1600 x 1200 offscreen screen shown at a
// scale (2 for 200 %): the platform must be configured before the application starts.
namespace kv::test {

// Configures the screen, starts the application, runs every test and removes its temporary
// folder; returns the tests' exit code.
int RunOnScaledScreen(int argc, char** argv, double scale);

}  // namespace kv::test
