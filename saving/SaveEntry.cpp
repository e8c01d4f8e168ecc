#include "saving/SaveEntry.h"

namespace kv {

SaveOutcome SaveEntry() { return SaveOutcome::Stopped; }

}  // namespace kv
