#pragma once
// Pieces of the step actions that the keyboard shortcuts share.
namespace kv {

// UndoBitmap := the working picture as it is now (never changed in place); UndoAvailable := true.
void KeepUndoCopy();
// The working picture becomes empty (0 x 0).
void EmptyPicture();
// Step 5 in its form after a completed save ("Save the image again?").
bool InAfterSaveForm();
// Puts a copy of UndoBitmap in the working picture when UndoAvailable is true, the copy is not empty
// and (when asked) it fits the width and height limits; a restore in step 5 after a save clears
// FileConforms. Returns whether it restored. UndoAvailable is left to the caller.
bool RestoreUndoCopy(bool onlyWhenFitting);

}  // namespace kv
