#pragma once
// The working state a headless run starts from: the rules file, the user data file (read, never
// written), the overrides of the command line and the date defaults, checked as the settings page
// would check them before any picture is touched.
#include <string>

#include "core/WorkState.h"
#include "cli/Options.h"

namespace kv::cli {

// The rules file the window reads: kestrovane.txt in the program's folder.
std::string DefaultRulesPath(const std::string& programPath);

// Throws UsageError for a named file that is missing or unreadable, an --out that is no folder, a
// --set code the file-name format does not have, and settings the settings page would ask for
// (each named: "invalid width limit", ...).
WorkState PrepareState(const CliOptions& options, const std::string& programPath);

}  // namespace kv::cli
