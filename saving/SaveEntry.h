#pragma once
// Saving the working picture as a competition entry: the entry details, the save dialog, the
// overwrite question, then the unchanged copy or the size-limited JPEG.

namespace kv {

enum class SaveOutcome { Saved, DetailsCancelled, Stopped };

SaveOutcome SaveEntry();

}  // namespace kv
