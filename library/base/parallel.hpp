// Work split over threads.  Threads are an implementation detail: every
// caller splits independent results (matrix entries, right-hand sides,
// left-out samples) and never the terms of one sum, so results do not depend
// on the number of threads.
//
// The threads are one process-wide pool of workers, started once and kept:
// a team borrows idle workers for one piece of work and gives them back, so
// no thread is created per call.  A worker that cannot be started (a memory
// or process limit) only means fewer threads.  Idle workers and waiting
// team members spin briefly and then sleep.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace zan {

// The number of threads to use unless told otherwise: OMP_NUM_THREADS (the
// first of a list) or else every CPU the process may run on, and never more
// than those CPUs (more threads only slow exact work down).  A value that
// is not a positive integer is reported once on standard error and the
// default used instead.
int default_thread_count();

// The CPUs this process may run on (its affinity mask), at least 1.
int usable_cpus();

// Stack of every worker, counted by the memory a run needs.
constexpr std::size_t kWorkerStackBytes = std::size_t{2} << 20;

// Starts workers until the pool holds threads - 1 of them (the caller is
// the last thread) and returns the threads in effect, min(threads, workers
// + 1).  Workers that fail to start are not tried again.  Forked children
// start with an empty pool of their own.
int start_workers(int threads);

// Workers the pool holds.
int started_workers();

namespace detail {

// Iterations of the pause loop before a waiter sleeps: tens of
// microseconds, more than one balanced phase usually needs.
constexpr int kSpins = 2000;

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

struct Job {
  void (*call)(void* context, int member) = nullptr;
  void* context = nullptr;
};

struct Worker;

// Borrows up to `wanted` idle workers into `out`; returns how many.
int borrow_workers(int wanted, Worker** out);
void return_workers(Worker* const* workers, int count);
// Hands `job` as `member` to a borrowed worker; returns its ticket.
std::uint32_t hand_job(Worker* w, const Job* job, int member);
// Waits until the worker has finished the job of `ticket`.
void wait_finished(Worker* w, std::uint32_t ticket);

}  // namespace detail

// Waits until `a` no longer holds `old`: spins briefly, then sleeps.
template <class T>
void wait_while_equal(const std::atomic<T>& a, T old) {
  for (int i = 0; i < detail::kSpins; ++i) {
    if (a.load(std::memory_order_acquire) != old) return;
    detail::cpu_pause();
  }
  while (a.load(std::memory_order_acquire) == old) a.wait(old, std::memory_order_acquire);
}

// A team: the calling thread and up to threads - 1 borrowed idle workers
// (the pool grows to threads - 1 workers on first need).  Its size is what
// could be borrowed; split the work by size(), never by what was asked.
class Team {
 public:
  explicit Team(int threads);
  ~Team();
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  int size() const { return size_; }

  // Runs body(member) on every member, the caller being member 0, and
  // returns when all are done; an exception of a member is rethrown here.
  template <class F>
  void run(F&& body);

  // Waits until every member has arrived (between phases of run's body).
  void arrive_and_wait();

 private:
  std::vector<detail::Worker*> workers_;
  int size_ = 1;
  std::atomic<int> arrived_{0};
  std::atomic<unsigned> generation_{0};
};

template <class F>
void Team::run(F&& body) {
  if (size_ == 1) {
    body(0);
    return;
  }
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(size_));
  auto member = [&](int m) {
    try {
      body(m);
    } catch (...) {
      errors[static_cast<std::size_t>(m)] = std::current_exception();
    }
  };
  using Member = decltype(member);
  detail::Job job;
  job.call = [](void* c, int m) { (*static_cast<Member*>(c))(m); };
  job.context = &member;
  std::vector<std::uint32_t> tickets(workers_.size());
  for (std::size_t i = 0; i < workers_.size(); ++i)
    tickets[i] = detail::hand_job(workers_[i], &job, static_cast<int>(i) + 1);
  member(0);
  for (std::size_t i = 0; i < workers_.size(); ++i) detail::wait_finished(workers_[i], tickets[i]);
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}

// Runs body(member, team) on a team of up to `threads`; the body splits
// its work by team.size() and may call team.arrive_and_wait().
template <class F>
void run_team(int threads, F&& body) {
  Team team(threads);
  team.run([&](int w) { body(w, team); });
}

// Calls f(begin, end, part) on contiguous parts of [0, count), one per
// member of a team of up to `threads`, the caller taking part 0, and
// returns when all are done.
template <class F>
void parallel_for(int threads, std::int64_t count, F&& f) {
  if (count <= 0) return;
  if (threads < 1) threads = 1;
  if (threads > count) threads = static_cast<int>(count);
  if (threads == 1) {
    f(std::int64_t{0}, count, 0);
    return;
  }
  Team team(threads);
  const int parts = team.size();
  team.run([&](int t) { f(count * t / parts, count * (t + 1) / parts, t); });
}

}  // namespace zan
