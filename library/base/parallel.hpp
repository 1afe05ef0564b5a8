// Work split over threads.  Threads are an implementation detail: every
// caller splits independent results (matrix entries, right-hand sides,
// left-out samples) and never the terms of one sum, so results do not depend
// on the number of threads.
#pragma once

#include <atomic>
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

// A barrier whose waiters spin (then yield) instead of sleeping: the phases
// it separates are short and balanced, and waking a sleeping thread can cost
// more than a phase.
class SpinBarrier {
 public:
  explicit SpinBarrier(int count) : count_(count) {}
  void arrive_and_wait() {
    const unsigned gen = generation_.load(std::memory_order_acquire);
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == count_) {
      arrived_.store(0, std::memory_order_relaxed);
      generation_.store(gen + 1, std::memory_order_release);
      return;
    }
    for (int spins = 0; generation_.load(std::memory_order_acquire) == gen; ++spins) {
      if (spins < 20000) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      } else {
        std::this_thread::yield();
      }
    }
  }

 private:
  const int count_;
  std::atomic<int> arrived_{0};
  std::atomic<unsigned> generation_{0};
};

// Runs body(worker, barrier) on `threads` workers that can wait for each
// other between phases; returns when all are done.
template <class F>
void run_team(int threads, F&& body) {
  SpinBarrier sync(threads);
  parallel_for(threads, threads, [&](std::int64_t, std::int64_t, int w) { body(w, sync); });
}

}  // namespace zan
