#pragma once
// Start-up configuration (after the window set-up of the first activation) and close.
namespace kv {
void RunStartupConfiguration();
void WriteUserDataOnClose();
}  // namespace kv
