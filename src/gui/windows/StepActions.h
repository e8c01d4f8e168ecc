// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces of the step actions that the keyboard shortcuts share.

namespace kv {

// The working picture becomes empty (0 x 0).
void EmptyPicture();

}  // namespace kv
