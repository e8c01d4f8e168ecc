#include "imaging/Parallel.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kv {

int PartsFor(size_t pixels) {
  constexpr size_t kWorthSplitting = 256 * 1024;
  if (pixels < kWorthSplitting) return 1;
  static const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::min(cores, 8);
}

void RunInParts(int parts, const std::function<void(int part)>& work) {
  std::exception_ptr failure;
  std::mutex failureLock;
  auto guarded = [&](int part) {
    try {
      work(part);
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::vector<int> leftOver;
  for (int part = 0; part + 1 < parts; ++part) {
    try {
      threads.emplace_back(guarded, part);
    } catch (const std::system_error&) {
      leftOver.push_back(part);
    }
  }
  for (int part : leftOver) guarded(part);
  if (parts > 0) guarded(parts - 1);
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kv
