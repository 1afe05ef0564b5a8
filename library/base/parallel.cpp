/*
 * Keeps one process-wide pool of detached threads and lends them to teams. A Team borrows workers
 * in its constructor, its run hands each a job by raising the worker's ticket and waits until
 * `finished` shows the same number, and its destructor gives them back. The pool's lists change
 * only under its lock, while a lent worker is driven through its own atomics without that lock.
 */
#include "library/base/parallel.hpp"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "library/base/escape.hpp"
#include "library/base/numread.hpp"
#include "library/base/output.hpp"
#include "library/base/process.hpp"

namespace zan {

namespace detail {

struct Worker {
  // Bumped by the owner of a team for each job; the worker runs job `ticket`
  // and then stores the same number in `finished`.
  std::atomic<std::uint32_t> ticket{0};
  std::atomic<std::uint32_t> finished{0};
  // Plain fields, published by the release store of `ticket`; they must stay unchanged until
  // `finished` shows that ticket.
  const Job* job = nullptr;
  int member = 0;
};

}  // namespace detail

namespace {

using detail::Worker;

void* worker_main(void* arg) {
  Worker* w = static_cast<Worker*>(arg);
  std::uint32_t seen = 0;
  for (;;) {
    // Both counters start at 0, so a job handed over before this thread first runs is not missed:
    // the ticket is already 1 and the wait returns at once.
    wait_while_equal(w->ticket, seen);
    seen = w->ticket.load(std::memory_order_acquire);
    w->job->call(w->job->context, w->member);
    // The release makes the job's writes visible to wait_finished. The job lives on the borrower's
    // stack and may vanish right after, so it is not touched again.
    w->finished.store(seen, std::memory_order_release);
    w->finished.notify_one();
  }
  return nullptr;
}

// The pool.  Never destroyed: its workers sleep until the process ends.
struct Pool {
  std::mutex lock;
  std::vector<Worker*> all;
  std::vector<Worker*> idle;
  bool start_failed = false;

  // Under `lock`.
  void grow_to(int workers) {
    // Counts lent workers too: with 3 workers, all lent, grow_to(3) starts none.
    while (!start_failed && static_cast<int>(all.size()) < workers) {
      Worker* w = new Worker;
      pthread_attr_t attr;
      pthread_attr_init(&attr);
      pthread_attr_setstacksize(&attr, kWorkerStackBytes);
      pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
      // Signals go to the threads the program itself started.
      sigset_t all_signals, old;
      sigfillset(&all_signals);
      // A new thread inherits its creator's mask, so everything is blocked around the creation and
      // the caller's own mask restored after it.
      pthread_sigmask(SIG_SETMASK, &all_signals, &old);
      pthread_t id;
      const int rc = pthread_create(&id, &attr, worker_main, w);
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      pthread_attr_destroy(&attr);
      if (rc != 0) {
        delete w;
        // Stays set, so later calls make do with the workers already there.
        start_failed = true;
        break;
      }
      all.push_back(w);
      idle.push_back(w);
    }
  }
};

std::atomic<Pool*> the_pool{nullptr};
std::mutex pool_creation;

// A forked child has none of its parent's workers: it starts afresh (the
// parent's pool is left as it was, unused).
void forget_pool_in_child() { the_pool.store(nullptr); }

Pool& pool() {
  // Pairs with the release store below: whoever sees the pointer also sees a constructed Pool,
  // without taking the mutex.
  Pool* p = the_pool.load(std::memory_order_acquire);
  if (p != nullptr) return *p;
  std::lock_guard<std::mutex> guard(pool_creation);
  p = the_pool.load(std::memory_order_acquire);
  if (p == nullptr) {
    // Registered before the pool is published, and only once, as a forked child inherits both the
    // handler and this static.
    static const bool registered = pthread_atfork(nullptr, nullptr, forget_pool_in_child) == 0;
    (void)registered;
    p = new Pool;
    the_pool.store(p, std::memory_order_release);
  }
  return *p;
}

std::atomic<bool> warned_thread_count{false};

}  // namespace

namespace detail {

int borrow_workers(int wanted, Worker** out) {
  Pool& p = pool();
  std::lock_guard<std::mutex> guard(p.lock);
  p.grow_to(wanted);
  // May be less than wanted, even 0, when other teams hold the workers; the borrower then works
  // with a smaller team.
  const int got = std::min(wanted, static_cast<int>(p.idle.size()));
  for (int i = 0; i < got; ++i) {
    out[i] = p.idle.back();
    p.idle.pop_back();
  }
  return got;
}

void return_workers(Worker* const* workers, int count) {
  if (count == 0) return;
  Pool& p = pool();
  std::lock_guard<std::mutex> guard(p.lock);
  for (int i = 0; i < count; ++i) p.idle.push_back(workers[i]);
}

std::uint32_t hand_job(Worker* w, const Job* job, int member) {
  w->job = job;
  w->member = member;
  // Only the current borrower writes the ticket, so a relaxed read is enough. Tickets are compared
  // only for equality, so wrapping past the largest value does no harm.
  const std::uint32_t t = w->ticket.load(std::memory_order_relaxed) + 1;
  w->ticket.store(t, std::memory_order_release);
  w->ticket.notify_one();
  return t;
}

void wait_finished(Worker* w, std::uint32_t ticket) {
  // A wake-up only says that `finished` changed, so it is compared with the ticket again.
  for (std::uint32_t f = w->finished.load(std::memory_order_acquire); f != ticket;
       f = w->finished.load(std::memory_order_acquire))
    wait_while_equal(w->finished, f);
}

}  // namespace detail

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Fails where the kernel's mask is larger than cpu_set_t; the count of online CPUs then stands
  // in.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int c = CPU_COUNT(&set);
    if (c > 0) return c;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

int default_thread_count() {
  const int cpus = usable_cpus();
  const char* env = std::getenv("OMP_NUM_THREADS");
  if (env == nullptr) return cpus;
  // OpenMP allows a list of counts for nested levels; the first applies.
  const auto r = read_first_number<std::int64_t>(std::string_view(env));
  // The minimum is taken in 64 bits before narrowing: 16 on 8 CPUs gives 8.
  if (r.status == ReadStatus::value && r.value >= 1)
    return static_cast<int>(std::min<std::int64_t>(r.value, cpus));
  // The exchange lets one thread print the warning, however many arrive together.
  if (!warned_thread_count.exchange(true)) {
    // Under the program's name; a library caller that set none gets the
    // bare warning rather than the "error: " of a nameless refusal.
    std::string prefix = message_prefix();
    if (prefix == "error: ") prefix.clear();
    err_line(prefix + "warning: OMP_NUM_THREADS=\"" + escape_text(env) + "\" is not a positive integer; using " +
             std::to_string(cpus) + (cpus == 1 ? " thread" : " threads"));
  }
  return cpus;
}

int start_workers(int threads) {
  if (threads <= 1) return 1;
  Pool& p = pool();
  std::lock_guard<std::mutex> guard(p.lock);
  p.grow_to(threads - 1);
  // The caller counts as a thread: asking for 8 with 5 workers gives min(8, 6) = 6.
  return std::min(threads, static_cast<int>(p.all.size()) + 1);
}

int started_workers() {
  Pool& p = pool();
  std::lock_guard<std::mutex> guard(p.lock);
  return static_cast<int>(p.all.size());
}

Team::Team(int threads) {
  if (threads <= 1) return;
  // Room for every worker asked for, cut below to those received, since run and the destructor go
  // by this vector's size.
  workers_.resize(static_cast<std::size_t>(threads - 1));
  const int got = detail::borrow_workers(threads - 1, workers_.data());
  workers_.resize(static_cast<std::size_t>(got));
  size_ = got + 1;
}

Team::~Team() { detail::return_workers(workers_.data(), static_cast<int>(workers_.size())); }

void Team::arrive_and_wait() {
  if (size_ == 1) return;
  // Read before arriving: once this member is counted, the last one may advance the generation,
  // and a later read would wait for a round not yet begun.
  const unsigned gen = generation_.load(std::memory_order_acquire);
  if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == size_) {
    // Reset before the generation moves, because released members may enter the next barrier at
    // once and must count from 0.
    arrived_.store(0, std::memory_order_relaxed);
    generation_.store(gen + 1, std::memory_order_release);
    generation_.notify_all();
    return;
  }
  wait_while_equal(generation_, gen);
}

}  // namespace zan
