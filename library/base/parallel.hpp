// Work split over threads.  Threads are an implementation detail: every
// caller splits independent results (matrix entries, right-hand sides,
// left-out samples) and never the terms of one sum, so results do not depend
// on the number of threads.
#pragma once

#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace zan {

// All cores, or the number OMP_NUM_THREADS gives (at least 1).
int default_thread_count();

// Calls f(begin, end, worker) on `threads` contiguous parts of [0, count),
// the caller's thread taking part 0, and returns when all are done.
template <class F>
void parallel_for(int threads, std::int64_t count, F&& f) {
  if (count <= 0) return;
  if (threads < 1) threads = 1;
  if (threads > count) threads = static_cast<int>(count);
  if (threads == 1) {
    f(std::int64_t{0}, count, 0);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads - 1));
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
  auto part = [&](int t) {
    std::int64_t b = count * t / threads, e = count * (t + 1) / threads;
    try {
      f(b, e, t);
    } catch (...) {
      errors[static_cast<std::size_t>(t)] = std::current_exception();
    }
  };
  for (int t = 1; t < threads; ++t) pool.emplace_back(part, t);
  part(0);
  for (auto& th : pool) th.join();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace zan
