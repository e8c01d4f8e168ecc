// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces of the step actions that the keyboard shortcuts share.
#include "workflow/Workflow.h"

namespace kv {

// The workflow over the main window's working state.
Workflow Work();
// The workflow's KeepUndoCopy on the main window's state.
void KeepUndoCopy();
// The working picture becomes empty (0 x 0).
void EmptyPicture();

}  // namespace kv
