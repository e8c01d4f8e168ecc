#pragma once
// The "Enter file details" form: the entry details model laid out on the request form, shown
// modally, and its answers handed back to the model for the checks and the composed name.
#include <string>

namespace kv {

enum class DetailsOutcome { Name, Cancelled, Refused };

struct DetailsAnswer {
  DetailsOutcome outcome = DetailsOutcome::Cancelled;
  std::string name;  // the entry name without folder and ".jpg", when outcome is Name
};

// Shows the form for the working state's template and fields. Cancelled when the form is closed
// without "save"; Refused after the error box of the first failed check ("No file format" too).
DetailsAnswer ComposeEntryName();

}  // namespace kv
