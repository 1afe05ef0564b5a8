// The compiled part of the Python package zan: hartab's fit, leave-one-out
// fits, order and weight scan, its tables as text, and the table evaluator,
// on numpy arrays.  Every number comes from the routines the programs call;
// this file only converts, checks, obtains the storage and hands the work
// over with the interpreter's lock released.
//
// Nothing here may end the process or write to its standard error: every
// refusal is a check made before the work starts, all storage of a call is
// obtained on the calling thread before any team runs, and the library's
// report-and-exit paths are turned into exceptions by a report hook.

#include <Python.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hartab/coefficient_list.hpp"
#include "hartab/crossval.hpp"
#include "hartab/fourier.hpp"
#include "hartab/memory.hpp"
#include "hartab/plan.hpp"
#include "hartab/scan.hpp"
#include "hartab/tool.hpp"
#include "library/base/format.hpp"
#include "library/base/numread.hpp"
#include "library/base/parallel.hpp"
#include "library/base/process.hpp"
#include "library/math/inverse.hpp"
#include "zan/fourier_table.hpp"

namespace py = pybind11;

namespace {

using zan::hartab::FitArrays;
using zan::hartab::FitPlan;
using zan::hartab::FitRange;
using zan::hartab::FormattedList;
using zan::hartab::Sample;

// ---------------------------------------------------------------------------
// The library's report-and-exit paths as exceptions.

struct Ended {
  // This type is not derived from std::exception, so a handler for that class does not catch it;
  // the translator registered with the module turns it into a Python error.
  int status;
  std::string report;
};

// Must leave by throwing, and on the thread that entered from Python: an exception that escapes a
// thread's own function ends the process.
[[noreturn]] void throw_ended(int status, const std::string& report) { throw Ended{status, report}; }

// A test seam: the k-th storage request of the coming calls (0-based) asks
// the base for more than any machine has, so that its real failure path
// runs; -1 for none.
std::atomic<long> fail_countdown{-1};

template <class T>
T* obtain(std::size_t count) {
  // Takes one off the counter for each request, even when several threads ask at once, and stops
  // at -1. With 2 stored, successive requests see k = 2, 1 and 0, and the third one fails.
  long k = fail_countdown.load();
  while (k >= 0 && !fail_countdown.compare_exchange_weak(k, k - 1)) {
  }
  // The largest count whose byte size still fits std::size_t; a larger one could wrap round to a
  // small request that succeeds.
  if (k == 0) return zan::obtain_array<T>(std::numeric_limits<std::size_t>::max() / sizeof(T));
  return zan::obtain_array<T>(count);
}

// Storage of one call, released when it ends however it ends.
class Storage {
 public:
  Storage() = default;
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  ~Storage() {
    for (void* p : owned_) zan::release_memory(p);
  }
  template <class T>
  T* take(std::size_t count) {
    // Room for the pointer is made first: if the vector had to grow after the allocation and
    // threw, the new block would have no owner.
    owned_.reserve(owned_.size() + 1);
    T* p = obtain<T>(count);
    owned_.push_back(p);
    return p;
  }

 private:
  std::vector<void*> owned_;
};

// Storage for the full equations of order n and for their build on
// `build_threads` threads.
struct Equations {
  // All three members point into blocks owned by a Storage and are valid only as long as that
  // object lives.
  double* first;
  double* second;
  float* build;
};
// The matrix dominates: for hmax 2, n is 25 and second takes 625 doubles, or 5000 bytes, beside
// the 200 bytes of first. Nothing is initialised here.
Equations take_equations(Storage& st, int hmax, std::size_t n, int build_threads) {
  double* first = st.take<double>(n);
  double* second = st.take<double>(n * n);
  float* build = st.take<float>(zan::hartab::calc_derivatives_work_bytes(hmax, build_threads) / sizeof(float));
  return {first, second, build};
}

// ---------------------------------------------------------------------------
// Ctrl-C while the lock is released: the interpreter's own handler cannot
// run then, so the main thread's call catches the signal itself, lets the
// queue stop, and hands the signal back to the interpreter's handler when
// the work has ended.

std::atomic<bool> interrupted{false};
// Set once when the module is loaded. `InterruptWatch` compares against it, because Python runs
// its signal handlers on the main thread only.
unsigned long main_thread_ident = 0;

// Runs as a signal handler, so it does no more than store to an atomic; allocating, locking or
// calling Python is not permitted here.
extern "C" void note_interrupt(int) { interrupted.store(true); }

class InterruptWatch {
 public:
  // The flag is cleared before the handler goes in; the other order could wipe out a Ctrl-C
  // arriving between the two steps. Off the main thread nothing is installed and the object has no
  // effect.
  InterruptWatch() {
    if (PyThread_get_thread_ident() != main_thread_ident) return;
    struct sigaction sa = {};
    sa.sa_handler = note_interrupt;
    sigemptyset(&sa.sa_mask);
    interrupted.store(false);
    // If sigaction fails, old_ holds no action to go back to, so installed_ stays false and
    // `restore` does nothing.
    installed_ = sigaction(SIGINT, &sa, &old_) == 0;
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  ~InterruptWatch() { restore(); }

  // Other threads may call this during the work: the plain member installed_ changes only before
  // the work starts and after it has ended.
  bool stop_requested() const { return installed_ && interrupted.load(); }
  // The flag a computation may watch, or nullptr off the main thread.
  const std::atomic<bool>* flag() const { return installed_ ? &interrupted : nullptr; }

  // With the lock held: the interpreter's handler runs for a caught signal
  // (KeyboardInterrupt unless the program chose otherwise).
  void finish() {
    // Read before restoring, since `restore` clears installed_ and the answer would then be false.
    const bool caught = stop_requested();
    restore();
    if (caught) {
      ::raise(SIGINT);
      // The signal raised again has been noted by the interpreter's own handler; this call runs
      // the Python-level one and passes on the exception it raises. If that handler returns
      // normally, the caller goes on to its result.
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
  }

 private:
  // May be called twice: `finish` does so on the normal path and the destructor afterwards, while
  // after an exception the destructor is the one that puts the old handler back.
  void restore() {
    if (!installed_) return;
    sigaction(SIGINT, &old_, nullptr);
    installed_ = false;
  }

  bool installed_ = false;
  struct sigaction old_ = {};
};

// ---------------------------------------------------------------------------
// Conversions and checks.

[[noreturn]] void value_error(const std::string& message) { throw py::value_error(message); }

std::string show_repr(py::handle h) { return py::repr(h).cast<std::string>(); }

std::string show(double d) {
  char buf[40];
  // Nine significant digits tell any two 4-byte floats apart. The longest outputs, such as
  // -1.23456789e-308, need 16 characters, well within the buffer.
  std::snprintf(buf, sizeof buf, "%.9g", d);
  return buf;
}

// d rounded once to a 4-byte float, or empty when it is not finite or
// outside the 4-byte range.
std::optional<float> to_float(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  // Above FLT_MAX + half its spacing a value rounds to infinity.
  constexpr double limit = static_cast<double>(FLT_MAX) + 0x1p103;
  if (std::fabs(d) >= limit) return std::nullopt;
  // Between FLT_MAX and the limit rounding to nearest gives FLT_MAX; it is written out because
  // converting a double outside the float range is undefined in C++. So 3.4028235e38 is accepted
  // and 3.403e38 is refused.
  if (std::fabs(d) > static_cast<double>(FLT_MAX))
    return std::copysign(FLT_MAX, static_cast<float>(d > 0 ? 1 : -1));
  return static_cast<float>(d);
}

// One of the sample arrays: float32 as given, anything else as doubles.
using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;
using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Only one of f and d holds the data, as single tells. The array is kept referenced here, so its
// data pointer stays valid as long as the Column does.
struct Column {
  FloatArray f;
  DoubleArray d;
  bool single = false;
  py::ssize_t size = 0;
};

Column take_column(const char* name, py::handle x) {
  Column c;
  // The test is for identity with numpy's native float32 type. Other types, a byte-swapped float32
  // among them, take the double route, which represents each float exactly.
  if (py::isinstance<py::array>(x) &&
      py::dtype::of<float>().is(py::reinterpret_borrow<py::array>(x).dtype())) {
    c.single = true;
    c.f = FloatArray::ensure(x);
  } else {
    c.d = DoubleArray::ensure(x);
  }
  if (c.single ? !c.f : !c.d) {
    // A numpy error still pending is dropped, so that the caller sees only the ValueError naming
    // the argument.
    PyErr_Clear();
    value_error(std::string("an array of numbers is needed: ") + name + " is " + show_repr(x));
  }
  const py::ssize_t ndim = c.single ? c.f.ndim() : c.d.ndim();
  // Checked before shape(0) is asked for, which a zero-dimensional array does not have.
  if (ndim != 1) {
    value_error(std::string("arrays must be one-dimensional: ") + name + " has " + std::to_string(ndim) +
                " dimensions");
  }
  c.size = c.single ? c.f.shape(0) : c.d.shape(0);
  return c;
}

// There is no bounds check: i must be below size. Widening a float to double is exact, so
// `to_float` gives the same float back.
double value_at(const Column& c, py::ssize_t i) { return c.single ? c.f.data()[i] : c.d.data()[i]; }

std::vector<Sample> take_samples(py::handle a, py::handle b, py::handle v) {
  const Column ca = take_column("a", a), cb = take_column("b", b), cv = take_column("v", v);
  // The lengths are compared before any value is read, so that an index is valid in all three
  // columns. Values are then checked sample by sample, in the order a, b, v: with a[5] and b[3]
  // both NaN, b[3] is the one reported.
  if (ca.size != cb.size || ca.size != cv.size) {
    value_error("arrays of different lengths: a has " + std::to_string(ca.size) + ", b " +
                std::to_string(cb.size) + " and v " + std::to_string(cv.size) + " values");
  }
  if (ca.size == 0) value_error("no sample: the arrays are empty");
  std::vector<Sample> s(static_cast<std::size_t>(ca.size));
  const Column* cols[3] = {&ca, &cb, &cv};
  static const char* const names[3] = {"a", "b", "v"};
  for (py::ssize_t i = 0; i < ca.size; ++i) {
    float got[3];
    for (int k = 0; k < 3; ++k) {
      const double d = value_at(*cols[k], i);
      const auto f = to_float(d);
      if (!f) {
        value_error(std::string("value not finite or outside the 4-byte range: ") + names[k] + "[" +
                    std::to_string(i) + "] = " + show(d) + " (sample " + std::to_string(i) + ")");
      }
      got[k] = *f;
    }
    s[static_cast<std::size_t>(i)] = Sample{got[0], got[1], got[2]};
  }
  return s;
}

// An order: a whole number whose normal matrix can be stored.
std::int32_t take_order(py::handle h, const char* what = "hmax") {
  // Python and numpy integers pass this test and floats do not, so hmax=3.0 is a TypeError instead
  // of being converted silently.
  if (!PyIndex_Check(h.ptr())) {
    throw py::type_error(std::string(what) + " must be a whole number, not " + show_repr(h));
  }
  py::object i = py::reinterpret_steal<py::object>(PyNumber_Index(h.ptr()));
  if (!i) throw py::error_already_set();
  int overflow = 0;
  // When the integer does not fit in a long long, v is -1 and overflow tells the direction. The
  // sign of v therefore counts only while overflow is 0; otherwise 10**30 would be reported as
  // below 0.
  const long long v = PyLong_AsLongLongAndOverflow(i.ptr(), &overflow);
  if (overflow < 0 || (overflow == 0 && v < 0)) {
    value_error(std::string("order below 0: ") + what + " must be 0 or more, not " + show_repr(i));
  }
  // The range test comes first, since the cast to 32 bits could change a larger value before
  // `storable_order` sees it.
  if (overflow > 0 || v > std::numeric_limits<std::int32_t>::max() ||
      !zan::hartab::storable_order(static_cast<std::int32_t>(v))) {
    value_error("order too large: hmax " + show_repr(i) +
                " is too large: its normal matrix cannot be stored");
  }
  return static_cast<std::int32_t>(v);
}

// A restraint weight: finite as a 4-byte value and not negative.
float take_weight(py::handle h, bool positive = false) {
  const double d = PyFloat_AsDouble(h.ptr());
  // -1.0 is both a possible value and the error mark of PyFloat_AsDouble, so the pending error
  // decides. A real -1 goes on and is refused below as negative.
  if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  const auto f = to_float(d);
  if (!f) value_error("weight not finite or outside the 4-byte range: wt = " + show(d));
  // The rounded value is tested. A weight of 1e-60 becomes 0 as a float, so it passes where 0 is
  // allowed and is refused where a positive weight is asked for.
  if (positive ? !(*f > 0.0f) : *f < 0.0f) {
    value_error(std::string("weight ") + (positive ? "not more than 0" : "negative") + ": wt = " + show(d) +
                " (hartab refuses it)");
  }
  return *f;
}

// The threads of a call: None for what hartab would use.  The default is
// taken without default_thread_count's warning, which goes to standard
// error: a value of OMP_NUM_THREADS that is no positive count means all
// CPUs, as there.
int take_threads(py::handle h) {
  if (h.is_none()) {
    const int cpus = zan::usable_cpus();
    const char* env = std::getenv("OMP_NUM_THREADS");
    if (env == nullptr) return cpus;
    const auto r = zan::read_first_number<std::int64_t>(std::string_view(env));
    if (r.status == zan::ReadStatus::value && r.value >= 1) return zan::default_thread_count();
    return cpus;
  }
  if (!PyIndex_Check(h.ptr()))
    throw py::type_error("threads must be a whole number or None, not " + show_repr(h));
  const long long t = py::cast<long long>(py::reinterpret_steal<py::object>(PyNumber_Index(h.ptr())));
  // The upper bound also makes the narrowing to int below lossless.
  if (t < 1 || t > 1024) value_error("threads must be 1 to 1024, not " + std::to_string(t));
  return static_cast<int>(t);
}

std::string megabytes(std::uint64_t b) {
  char buf[64];
  // Decimal megabytes: 16777216 bytes are shown as 16.8 MB.
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(b) / 1e6);
  return buf;
}

// Saturates: a sum that cannot be counted becomes the largest 64-bit value, which `check_memory`
// recognises. This lets long size formulas be written without a test after each step.
std::uint64_t add(std::uint64_t a, std::uint64_t b) {
  return zan::hartab::checked_add(a, b).value_or(~std::uint64_t{0});
}
std::uint64_t mul(std::uint64_t a, std::uint64_t b) {
  return zan::hartab::checked_mul(a, b).value_or(~std::uint64_t{0});
}

// MemoryError before anything is obtained when the call needs more than
// the machine can give (or more than can be counted).
void check_memory(const std::string& what, std::uint64_t bytes, std::optional<std::uint64_t> available) {
  std::string message;
  // Tested before available is looked at, because available may be empty, and then this is the
  // only limit applied.
  if (bytes == ~std::uint64_t{0} || bytes > std::numeric_limits<std::size_t>::max() / 2) {
    message = "memory: " + what + " needs more memory than can be counted";
  } else if (available && bytes > *available) {
    message = "memory: " + what + " needs " + megabytes(bytes) + " of memory, but only " +
              megabytes(*available) + " are available";
  } else {
    return;
  }
  // The error is set by hand so that it carries the message; a std::bad_alloc would also arrive as
  // MemoryError, but without the sizes. The interpreter's lock must be held here.
  PyErr_SetString(PyExc_MemoryError, message.c_str());
  throw py::error_already_set();
}

// What the machine can give, asked only of calls that need more than a
// few megabytes: the question reads several system files, which would cost
// a small fit more than its arithmetic, and a small request that fails is
// still a MemoryError through the report hook.
constexpr std::uint64_t kAlwaysAvailable = std::uint64_t{16} << 20;

std::optional<std::uint64_t> available_for(std::uint64_t bytes) {
  // The workers' stacks are counted but exist already.
  const std::uint64_t stacks = static_cast<std::uint64_t>(zan::started_workers()) * zan::kWorkerStackBytes;
  // An empty answer means that the machine was not asked, not that nothing is available. With no
  // workers started the threshold is 16777216 bytes, so a need of 10 MB is not looked up and one
  // of 20 MB is.
  if (bytes <= stacks + kAlwaysAvailable) return std::nullopt;
  return zan::hartab::available_memory();
}

// Gives (2 hmax + 1)^2, so 1 for order 0 and 25 for order 2. Pass only an order that
// `storable_order` has accepted: the doubling is done in 64 bits, but the square of the largest
// 32-bit orders would not fit even there.
std::int64_t coefficient_count(std::int32_t hmax) {
  const std::int64_t side = 2 * static_cast<std::int64_t>(hmax) + 1;
  return side * side;
}

std::uint64_t sample_bytes(std::size_t N) { return mul(N, sizeof(Sample)); }

// ---------------------------------------------------------------------------
// The calls.

py::array_t<double> fit(py::handle a, py::handle b, py::handle v, py::handle hmax_arg, py::handle wt_arg,
                        py::handle threads_arg) {
  // Conversions and checks come first, then the plan, the memory check and the storage, all with
  // the lock held. The arithmetic comes last and works on raw pointers only.
  const std::vector<Sample> samples = take_samples(a, b, v);
  const std::int32_t hmax = take_order(hmax_arg);
  const float wt = take_weight(wt_arg);
  const int asked = take_threads(threads_arg);
  const std::int64_t n = coefficient_count(hmax);
  const std::int64_t N = static_cast<std::int64_t>(samples.size());

  // The workers are started before planning, because their number enters both the plan and the
  // byte estimate.
  const int threads = zan::start_workers(asked);
  const int workers = zan::started_workers();
  const FitPlan plan = zan::hartab::plan_fits(hmax, N, 0, threads, workers, std::nullopt);
  const std::uint64_t un = static_cast<std::uint64_t>(n);
  // To the need of the fit itself this adds the n doubles of the returned array and the converted
  // samples, which live throughout the call.
  const std::uint64_t need =
      add(add(zan::hartab::full_fit_bytes(hmax, plan.build_threads, plan.solve_threads, workers),
              mul(un, sizeof(double))),
          sample_bytes(samples.size()));
  check_memory("fit at hmax " + std::to_string(hmax), need, available_for(need));

  py::array_t<double> answer(static_cast<py::ssize_t>(n));
  Storage st;
  const std::size_t nv = static_cast<std::size_t>(n);
  const auto [first, second, build] = take_equations(st, hmax, nv, plan.build_threads);
  double* inv = st.take<double>(zan::math::inverse_work_bytes(n, plan.solve_threads) / sizeof(double));
  // The pointer is fetched while the lock is held; the unlocked block must not touch the array
  // object itself.
  double* x = answer.mutable_data();
  // Catches a Ctrl-C for the whole of the computation. Nothing below polls it, so the interrupt is
  // raised by `finish` once the fit is done.
  InterruptWatch watch;
  {
    py::gil_scoped_release unlocked;
    zan::hartab::calc_derivatives(N, samples.data(), hmax, wt, first, second, plan.build_threads, build);
    // The equations are not needed again: the inversion may consume them.
    zan::hartab::solve(second, first, x, n, plan.solve_threads, inv);
  }
  // Must stay outside the unlocked scope, as it may call into the interpreter. If it throws, the
  // destructors release the answer and the work storage.
  watch.finish();
  return answer;
}

// The 0-based indices of the samples to leave out.
std::vector<std::int64_t> take_indices(py::handle h, std::int64_t N) {
  std::vector<std::int64_t> idx;
  if (h.is_none()) {
    idx.resize(static_cast<std::size_t>(N));
    for (std::int64_t i = 0; i < N; ++i) idx[static_cast<std::size_t>(i)] = i;
    return idx;
  }
  py::module_ np = py::module_::import("numpy");
  py::object seq;
  if (PyRange_Check(h.ptr())) {
    // A range is expanded from its three bounds instead of being read item by item: range(5, 2,
    // -1) gives 5, 4, 3.
    seq = np.attr("arange")(h.attr("start"), h.attr("stop"), h.attr("step"), py::arg("dtype") = "int64");
  } else {
    seq = np.attr("asarray")(h);
  }
  const py::array given = py::reinterpret_borrow<py::array>(seq);
  const char kind = given.dtype().kind();
  // The conversion below would cut 1.5 to 1, so anything but integer kinds is refused first. An
  // empty list is exempt because numpy makes a float array of it; it asks for no left-out fit.
  if (given.size() > 0 && kind != 'i' && kind != 'u') {
    value_error("samples must be whole numbers (0-based sample indices), not " + show_repr(h));
  }
  auto arr = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(seq);
  if (!arr) {
    PyErr_Clear();
    value_error("samples must be whole numbers (0-based sample indices), not " + show_repr(h));
  }
  if (arr.ndim() != 1) value_error("samples must be one-dimensional");
  idx.assign(arr.data(), arr.data() + arr.shape(0));
  for (std::size_t j = 0; j < idx.size(); ++j) {
    // Negative indices do not count from the end as they do in Python, so -1 is refused. A
    // repeated index is not refused and takes a row of its own.
    if (idx[j] < 0 || idx[j] >= N) {
      value_error("sample index out of range: samples[" + std::to_string(j) +
                  "] = " + std::to_string(idx[j]) + " (0-based, " + std::to_string(N) + " samples)");
    }
  }
  return idx;
}

py::tuple leave_one_out(py::handle a, py::handle b, py::handle v, py::handle hmax_arg, py::handle wt_arg,
                        py::handle samples_arg, py::handle threads_arg) {
  const std::vector<Sample> samples = take_samples(a, b, v);
  const std::int32_t hmax = take_order(hmax_arg);
  const float wt = take_weight(wt_arg);
  const std::int64_t N = static_cast<std::int64_t>(samples.size());
  const std::vector<std::int64_t> idx = take_indices(samples_arg, N);
  const int asked = take_threads(threads_arg);
  const std::int64_t n = coefficient_count(hmax);
  const std::int64_t m = static_cast<std::int64_t>(idx.size());

  const int threads = zan::start_workers(asked);
  const int workers = zan::started_workers();
  // The full fit is the queue's first, as with hartab --ccv.  The plan
  // fits in what is available where that is asked (fewer fits side by
  // side); the returned arrays come on top.
  const std::uint64_t un = static_cast<std::uint64_t>(n);
  // Covers the returned block of m + 1 rows, the samples and the picked copies. For hmax 2 and 10
  // samples left out, the block is 11 * 25 * 8 = 2200 bytes.
  const std::uint64_t beside = add(mul(mul(static_cast<std::uint64_t>(m) + 1, un), sizeof(double)),
                                   add(sample_bytes(samples.size()), sample_bytes(idx.size())));
  // The first plan has no memory limit. Only when its need is large enough for `available_for` to
  // ask the machine is a second plan made, to fit in the room left.
  FitPlan plan = zan::hartab::plan_fits(hmax, N, m + 1, threads, workers, std::nullopt);
  const auto avail = available_for(add(plan.bytes, beside));
  if (avail) {
    // The values are unsigned, so the subtraction is guarded: when the returned arrays alone
    // exceed what is available, room is 0 and the check below refuses the call.
    const std::uint64_t room = *avail > beside ? *avail - beside : 0;
    plan = zan::hartab::plan_fits(hmax, N, m + 1, threads, workers, room);
  }
  const std::uint64_t need = add(plan.bytes, beside);
  check_memory(
      "leave_one_out at hmax " + std::to_string(hmax) + " with " + std::to_string(m) + " samples left out",
      need, avail);

  // Row 0 is for the full fit and rows 1 to m for the left-out fits, in one contiguous block that
  // is filled through a single pointer.
  py::array_t<double> all(
      std::vector<py::ssize_t>{static_cast<py::ssize_t>(m + 1), static_cast<py::ssize_t>(n)});
  // The left-out samples in the order asked for: the queue takes sample t
  // of this table for its fit t.
  std::vector<Sample> picked(idx.size());
  for (std::size_t j = 0; j < idx.size(); ++j) picked[j] = samples[static_cast<std::size_t>(idx[j])];

  Storage st;
  const std::size_t nv = static_cast<std::size_t>(n);
  const auto [first, second, build] = take_equations(st, hmax, nv, plan.build_threads);
  const std::size_t inv_doubles = zan::math::inverse_work_bytes(n, plan.fit_threads) / sizeof(double);
  // Each fit running side by side gets its own arrays, so that the fits do not write to one
  // another's equations. For hmax 2 one lane holds 675 doubles and 25 floats besides the
  // inversion's work.
  std::vector<FitArrays> lanes(static_cast<std::size_t>(plan.side_by_side));
  for (FitArrays& f : lanes) {
    f.first = st.take<double>(nv);
    f.second = st.take<double>(nv * nv);
    f.basis = st.take<float>(nv);
    f.scaled = st.take<double>(nv);
    // At least one double is asked for, so a work size of 0 does not become an empty request.
    f.work = st.take<double>(std::max<std::size_t>(inv_doubles, 1));
  }
  std::vector<FormattedList> ring(static_cast<std::size_t>(std::max(plan.ring, 1)));
  // Reserved here so that the text need not grow during the unlocked work. A value takes 15
  // characters and a separator, and the braces two more: n values need 16 n + 1.
  for (FormattedList& l : ring) l.text.reserve(nv * 16 + 2);

  double* answers = all.mutable_data();
  InterruptWatch watch;
  {
    py::gil_scoped_release unlocked;
    zan::hartab::calc_derivatives(N, samples.data(), hmax, wt, first, second, plan.build_threads, build);
    // The callback ignores the formatted text, as the numbers arrive through answers, and only
    // says whether to go on. watch.flag() passes the same stop request as an atomic, or nullptr
    // off the main thread.
    zan::hartab::leave_one_out(
        picked.data(), hmax, first, second, FitRange{1, m}, plan, lanes.data(), ring.data(),
        [&](std::int64_t, const FormattedList&) { return !watch.stop_requested(); }, true, answers,
        watch.flag());
  }
  watch.finish();
  // The full fit is copied out, so a caller who keeps only that does not hold the whole block in
  // memory. rows remains a view of the block.
  py::array_t<double> full = py::module_::import("numpy").attr("array")(all[py::int_(0)]);
  py::object rows = all[py::slice(1, m + 1, 1)];
  return py::make_tuple(full, rows);
}

py::dict scan(py::handle a, py::handle b, py::handle v, py::handle hmax_arg, py::handle wt_arg,
              py::handle threads_arg) {
  const std::vector<Sample> samples = take_samples(a, b, v);
  const std::int64_t N = static_cast<std::int64_t>(samples.size());
  auto as_list = [](py::handle h) {
    // Text can be iterated too and would fall apart into characters; it gives an empty list
    // instead, which ends in the error for no order or no weight.
    if (py::isinstance<py::str>(h) || py::isinstance<py::bytes>(h)) return py::list();
    py::object it = py::reinterpret_borrow<py::object>(h);
    if (PyIndex_Check(h.ptr()) || PyFloat_Check(h.ptr())) return py::list(py::make_tuple(it));
    return py::list(it);
  };
  const py::list hl = as_list(hmax_arg), wl = as_list(wt_arg);
  std::vector<std::int32_t> orders;
  for (std::size_t i = 0; i < hl.size(); ++i) {
    const std::int32_t h = take_order(hl[i], "hmax");
    if (std::find(orders.begin(), orders.end(), h) != orders.end())
      value_error("order repeated: hmax " + std::to_string(h) + " is listed twice");
    orders.push_back(h);
  }
  std::vector<float> weights;
  for (std::size_t i = 0; i < wl.size(); ++i) {
    const float w = take_weight(wl[i], true);
    // Compared after rounding to 4 bytes, so 0.1 and 0.1000000001 count as the same weight.
    if (std::find(weights.begin(), weights.end(), w) != weights.end())
      value_error("weight repeated: wt " + show(w) + " is listed twice");
    weights.push_back(w);
  }
  if (orders.empty()) value_error("no order: hmax lists none");
  if (weights.empty()) value_error("no weight: wt lists none");
  const int asked = take_threads(threads_arg);

  // The matrices and work arrays are sized once for the largest order and reused for the smaller
  // ones.
  const std::int32_t top = *std::max_element(orders.begin(), orders.end());
  const std::int64_t n = coefficient_count(top);
  const int threads = zan::start_workers(asked);
  const int workers = zan::started_workers();
  const std::size_t pairs = orders.size() * weights.size();
  // The maximum is taken over all orders, so nothing depends on the work size growing with the
  // order. Starting at 1 keeps the request from being empty.
  std::size_t build_floats = 1;
  for (std::int32_t h : orders)
    build_floats =
        std::max(build_floats, zan::hartab::calc_derivatives_work_bytes(h, threads) / sizeof(float));
  const std::uint64_t un = static_cast<std::uint64_t>(n);
  const std::uint64_t need =
      add(add(zan::hartab::scan_bytes(N, top, threads, workers), mul(un, 8)),
          add(add(mul(build_floats, 4), mul(pairs, 32)), sample_bytes(samples.size())));
  check_memory("scan at hmax " + std::to_string(top), need, available_for(need));

  py::array_t<std::int32_t> out_h(static_cast<py::ssize_t>(pairs));
  py::array_t<double> out_w(static_cast<py::ssize_t>(pairs)), rms_fit(static_cast<py::ssize_t>(pairs)),
      rms_loo(static_cast<py::ssize_t>(pairs)), max_loo(static_cast<py::ssize_t>(pairs));
  Storage st;
  const std::size_t nv = static_cast<std::size_t>(n), ns = static_cast<std::size_t>(N);
  double* first = st.take<double>(nv);
  double* second0 = st.take<double>(nv * nv);
  double* work = st.take<double>(nv * nv);
  double* fitr = st.take<double>(ns);
  double* loo = st.take<double>(ns);
  // This is 2 threads + 1 rows of n doubles: with 4 threads and top order 2, 9 * 25 = 225 doubles.
  double* scratch = st.take<double>((2 * static_cast<std::size_t>(threads) + 1) * nv);
  float* build = st.take<float>(build_floats);

  std::int32_t* ph = out_h.mutable_data();
  double *pw = out_w.mutable_data(), *pf = rms_fit.mutable_data(), *pl = rms_loo.mutable_data(),
         *pm = max_loo.mutable_data();
  // The next free slot of the five result arrays. Orders form the outer loop and weights the inner
  // one: with three weights, slot 4 is the second order with the second weight.
  std::size_t done = 0;
  // Orders are 0 or more, so -1 marks that no finite result has been seen yet.
  std::int32_t best_h = -1;
  std::size_t best_w = 0;
  double best = 0.0;
  InterruptWatch watch;
  {
    py::gil_scoped_release unlocked;
    for (std::int32_t h : orders) {
      if (watch.stop_requested()) break;
      // The equations are built once for each order and serve all its weights; the loop below
      // repeats only the residual step.
      zan::hartab::scan_equations(N, samples.data(), h, first, second0, threads, build);
      for (std::size_t w = 0; w < weights.size() && !watch.stop_requested(); ++w) {
        zan::hartab::LooSummary r;
        if (zan::hartab::loo_residuals(N, samples.data(), h, weights[w], first, second0, work, fitr, loo,
                                       threads, scratch)) {
          r = zan::hartab::summarize(N, fitr, loo);
        } else {
          // NaN marks a pair that could not be computed. The pair keeps its slot, and the
          // finiteness test below keeps it out of the choice of the best.
          r.rms_fit = r.rms_loo = r.max_abs_loo = std::nan("");
        }
        ph[done] = h;
        // The weight actually used is returned: 0.1 comes back as 0.10000000149011612.
        pw[done] = static_cast<double>(weights[w]);
        pf[done] = r.rms_fit;
        pl[done] = r.rms_loo;
        pm[done] = r.max_abs_loo;
        // The strict comparison keeps the earlier pair when two have the same residual.
        if (std::isfinite(r.rms_loo) && (best_h < 0 || r.rms_loo < best)) {
          best = r.rms_loo;
          best_h = h;
          best_w = w;
        }
        ++done;
      }
    }
  }
  watch.finish();
  py::dict d;
  d["hmax"] = out_h;
  d["wt"] = out_w;
  d["rms_fit"] = rms_fit;
  d["rms_loo"] = rms_loo;
  d["max_abs_loo"] = max_loo;
  d["best"] = best_h < 0 ? py::object(py::none())
                         : py::object(py::make_tuple(best_h, static_cast<double>(weights[best_w])));
  return d;
}

// ---------------------------------------------------------------------------
// Tables as text.

py::array_t<double, py::array::c_style | py::array::forcecast> take_doubles(const char* name, py::handle h,
                                                                            int ndim) {
  // A contiguous float64 array is used in place, so the result may share the caller's memory and
  // must only be read.
  auto arr = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(h);
  if (!arr) {
    PyErr_Clear();
    value_error(std::string("an array of numbers is needed: ") + name + " is " + show_repr(h));
  }
  if (arr.ndim() != ndim) {
    value_error(std::string(name) + " must have " + std::to_string(ndim) +
                (ndim == 1 ? " dimension" : " dimensions") + ", not " + std::to_string(arr.ndim()));
  }
  return arr;
}

// The order of a table of `count` coefficients, or -1.
std::int64_t order_of(std::int64_t count) {
  // The rounded square root is only a candidate; it and its neighbours are checked exactly in
  // integers. 25 gives order 2, 16 fails because its root is even, and 0 fails because the search
  // starts at 1.
  std::int64_t side = static_cast<std::int64_t>(std::llround(std::sqrt(static_cast<double>(count))));
  for (std::int64_t s = std::max<std::int64_t>(side - 1, 1); s <= side + 1; ++s)
    if (s * s == count && s % 2 == 1) return (s - 1) / 2;
  return -1;
}

std::string list_text(const double* c, std::int64_t n) {
  FormattedList l;
  zan::hartab::format_list(c, n, l);
  // A member is not moved on return by itself, so std::move spares a copy of the whole text.
  return std::move(l.text);
}

py::str format_table(py::handle c_arg) {
  const auto c = take_doubles("c", c_arg, 1);
  const std::int64_t n = c.shape(0);
  if (order_of(n) < 0) {
    value_error("a table of order H holds (2 H + 1)^2 coefficients, not " + std::to_string(n));
  }
  return py::str(list_text(c.data(), n) + "\n");
}

py::str format_ccv(py::handle hmax_arg, py::handle full_arg, py::handle rows_arg) {
  const std::int32_t hmax = take_order(hmax_arg);
  const std::int64_t n = coefficient_count(hmax);
  const auto full = take_doubles("full", full_arg, 1);
  if (full.shape(0) != n) {
    value_error("full holds " + std::to_string(full.shape(0)) + " coefficients; order " +
                std::to_string(hmax) + " has " + std::to_string(n));
  }
  py::object rows_obj = py::reinterpret_borrow<py::object>(rows_arg);
  auto rows = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(rows_obj);
  if (!rows) {
    PyErr_Clear();
    value_error("an array of numbers is needed: rows is " + show_repr(rows_arg));
  }
  // An empty Python list arrives as a one-dimensional array of length 0. It becomes 0 rows of n
  // columns here, so that it passes the shape test as no left-out fits.
  if (rows.ndim() == 1 && rows.shape(0) == 0)
    rows = rows.reshape(std::vector<py::ssize_t>{0, static_cast<py::ssize_t>(n)});
  if (rows.ndim() != 2 || rows.shape(1) != n) {
    value_error("rows must be a 2-dimensional array of " + std::to_string(n) + " columns");
  }
  std::string s = "{";
  zan::put_i(s, hmax, 3);
  s += ", ";
  s += list_text(full.data(), n);
  s += ",\n{";
  const std::int64_t m = rows.shape(0);
  for (std::int64_t i = 0; i < m; ++i) {
    // Row i starts at i * n because the conversion above guarantees contiguous storage by rows.
    s += list_text(rows.data() + i * n, n);
    // This separator has a blank before the line end, which the one after the full list does not
    // have; both are part of the layout.
    if (i + 1 < m) s += ", \n";
  }
  s += "}}\n";
  return py::str(s);
}

// A reader of the two layouts, with the line and column of what it refuses.
class TableParser {
 public:
  // Only a view is kept, so the text must outlive the parser; in `parse_table` the caller's string
  // does.
  explicit TableParser(std::string_view text) : t_(text) {}

  py::tuple parse() {
    skip();
    expect('{');
    skip();
    // A --ccv output starts with the order and a comma, a plain table with
    // a value and then a comma or the closing brace, or with a nested list.
    const std::size_t save = p_;
    const std::string first = item();
    skip();
    if (peek() == ',' && is_order(first)) {
      const std::size_t after_comma = p_ + 1;
      // Looks ahead with an index of its own, because `parse_ccv` expects p_ to be still on the
      // comma. A text starting "{4, {" goes there, while "{4, 5" is read as a plain table.
      std::size_t q = after_comma;
      while (q < t_.size() && (t_[q] == ' ' || t_[q] == '\n' || t_[q] == '\r' || t_[q] == '\t')) ++q;
      if (q < t_.size() && t_[q] == '{') return parse_ccv(std::stoll(first));
    }
    // Goes back so that the first item is read again, this time as value 1 of the list.
    p_ = save;
    std::vector<double> full = values_until_close(1);
    end();
    const std::int64_t h = order_of(static_cast<std::int64_t>(full.size()));
    if (h < 0) {
      fail_plain("a table of order H holds (2 H + 1)^2 coefficients, not " + std::to_string(full.size()));
    }
    py::array_t<double> f(static_cast<py::ssize_t>(full.size()));
    std::copy(full.begin(), full.end(), f.mutable_data());
    // A plain table returns 0 rows of the right width, so callers can treat both layouts alike.
    py::array_t<double> rows(std::vector<py::ssize_t>{0, static_cast<py::ssize_t>(full.size())});
    return py::make_tuple(h, f, rows);
  }

 private:
  py::tuple parse_ccv(long long hmax) {
    // Ten digits can exceed 32 bits, as 9999999999 does, so the range is tested before the cast.
    if (hmax < 0 || hmax > std::numeric_limits<std::int32_t>::max() ||
        !zan::hartab::storable_order(static_cast<std::int32_t>(hmax))) {
      fail("order " + std::to_string(hmax) + " cannot be a table's");
    }
    const std::int64_t n = coefficient_count(static_cast<std::int32_t>(hmax));
    expect(',');
    skip();
    expect('{');
    std::vector<double> full = values_until_close(1);
    check_count(full.size(), n, 1);
    skip();
    expect(',');
    skip();
    expect('{');
    skip();
    std::vector<double> rows;
    std::int64_t m = 0;
    // No left-out fits are written as an opening brace followed directly by the closing one, which
    // is what `format_ccv` gives for zero rows.
    if (peek() == '}') {
      ++p_;
    } else {
      for (;;) {
        skip();
        expect('{');
        // Messages count the full fit as list 1, so the first left-out fit, read while m is 0, is
        // list 2.
        std::vector<double> r = values_until_close(m + 2);
        check_count(r.size(), n, m + 2);
        // The rows go into one flat vector. Each has just been checked to hold n values, so the
        // copy into the m x n array below keeps them aligned.
        rows.insert(rows.end(), r.begin(), r.end());
        ++m;
        skip();
        if (peek() == ',') {
          ++p_;
          continue;
        }
        expect('}');
        break;
      }
    }
    skip();
    expect('}');
    end();
    py::array_t<double> f(static_cast<py::ssize_t>(n));
    std::copy(full.begin(), full.end(), f.mutable_data());
    py::array_t<double> r(std::vector<py::ssize_t>{static_cast<py::ssize_t>(m), static_cast<py::ssize_t>(n)});
    std::copy(rows.begin(), rows.end(), r.mutable_data());
    return py::make_tuple(hmax, f, r);
  }

  static bool is_order(const std::string& s) {
    // At most ten digits are accepted, which keeps the later std::stoll call from overflowing.
    if (s.empty() || s.size() > 10) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  }

  // The end of the text reads as a null character, which matches none of the commas and braces
  // looked for, so callers need no bounds check.
  char peek() const { return p_ < t_.size() ? t_[p_] : '\0'; }
  void skip() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\n' || t_[p_] == '\r' || t_[p_] == '\t')) ++p_;
  }
  std::string where(std::size_t at) const {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < at && i < t_.size(); ++i) {
      if (t_[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
  }
  [[noreturn]] void fail(const std::string& what) const { value_error(what + " at " + where(p_)); }
  [[noreturn]] void fail_plain(const std::string& what) const { value_error(what); }
  void expect(char c) {
    // The position moves only on a match, so `fail` reports the place of the unexpected character
    // itself.
    if (peek() != c) {
      fail(std::string("expected \"") + c + "\", found " +
           (p_ < t_.size() ? "\"" + std::string(1, t_[p_]) + "\"" : std::string("the end")));
    }
    ++p_;
  }
  void end() {
    skip();
    if (p_ != t_.size()) fail("text after the table");
  }
  // The text of an item, up to a comma or brace, without blanks around it.
  std::string item() {
    skip();
    const std::size_t b = p_;
    while (p_ < t_.size() && t_[p_] != ',' && t_[p_] != '}' && t_[p_] != '{') ++p_;
    std::size_t e = p_;
    while (e > b && (t_[e - 1] == ' ' || t_[e - 1] == '\n' || t_[e - 1] == '\r' || t_[e - 1] == '\t')) --e;
    // The start is kept for error messages, because p_ has already passed the item by the time its
    // value is judged.
    item_at_ = b;
    return std::string(t_.substr(b, e - b));
  }
  // Values up to the closing brace of a list (1-based list number for the
  // messages).
  std::vector<double> values_until_close(std::int64_t list) {
    std::vector<double> v;
    for (;;) {
      const std::string s = item();
      const std::string pos = "value " + std::to_string(v.size() + 1) + " of list " + std::to_string(list) +
                              ", " + where(item_at_);
      // The empty case must come first: all_of is true for an empty string, which would then be
      // reported as asterisks.
      if (s.empty()) value_error("empty item: " + pos);
      if (std::all_of(s.begin(), s.end(), [](char c) { return c == '*'; })) {
        value_error("field of asterisks (a value too wide for its field): " + pos);
      }
      // The three names are matched by exact spelling; anything else, such as "nan", is left to
      // `parse_number`.
      if (s == "NaN") {
        v.push_back(std::numeric_limits<double>::quiet_NaN());
      } else if (s == "Infinity") {
        v.push_back(std::numeric_limits<double>::infinity());
      } else if (s == "-Infinity") {
        v.push_back(-std::numeric_limits<double>::infinity());
      } else {
        const auto d = zan::parse_number<double>(s);
        // At most 40 characters of the item are quoted, which bounds the message when the text is
        // no table at all.
        if (!d) value_error("item \"" + s.substr(0, 40) + "\" is no number: " + pos);
        v.push_back(*d);
      }
      if (peek() == ',') {
        ++p_;
        continue;
      }
      // An opening brace ends an item as well and is refused here, so a list of values cannot
      // contain another list.
      expect('}');
      return v;
    }
  }
  void check_count(std::size_t got, std::int64_t n, std::int64_t list) {
    if (static_cast<std::int64_t>(got) != n) {
      value_error("list " + std::to_string(list) + " holds " + std::to_string(got) +
                  " values; order tables hold " + std::to_string(n) + " (before " + where(p_) + ")");
    }
  }

  std::string_view t_;
  std::size_t p_ = 0;
  std::size_t item_at_ = 0;
};

py::tuple parse_table(const std::string& text) { return TableParser(text).parse(); }

py::tuple read_table(py::handle path) {
  // os.fsdecode accepts str, bytes and path-like objects and gives a str for each of them.
  const std::string p = py::str(py::module_::import("os").attr("fsdecode")(path)).cast<std::string>();
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    // The message is built from errno as the failed open left it, so no other call should come in
    // between.
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, p.c_str());
    throw py::error_already_set();
  }
  std::ostringstream s;
  s << in.rdbuf();
  return parse_table(s.str());
}

// ---------------------------------------------------------------------------
// The table evaluator.

struct Points {
  py::array_t<double> a, b;  // broadcast and contiguous
  // The common shape after broadcasting; the results are computed flat and `shaped` gives them
  // this shape.
  py::tuple shape;
  bool scalar = false;
  std::size_t size = 0;
};

Points take_points(py::handle a, py::handle b) {
  py::module_ np = py::module_::import("numpy");
  Points p;
  py::object aa = np.attr("asarray")(a, py::arg("dtype") = np.attr("float64"));
  py::object bb = np.attr("asarray")(b, py::arg("dtype") = np.attr("float64"));
  // Decided before the steps below, because ascontiguousarray returns at least one dimension and
  // the difference would be lost.
  p.scalar = aa.attr("ndim").cast<int>() == 0 && bb.attr("ndim").cast<int>() == 0;
  // Broadcasting gives views that may repeat elements in place, so contiguous arrays are made for
  // access by raw pointer. Shapes (3, 1) and (4,) become 12 values each, with shape (3, 4).
  py::tuple both = np.attr("broadcast_arrays")(aa, bb);
  p.a = np.attr("ascontiguousarray")(both[0]);
  p.b = np.attr("ascontiguousarray")(both[1]);
  p.shape = both[0].attr("shape");
  p.size = static_cast<std::size_t>(p.a.size());
  return p;
}

py::object shaped(py::array_t<double>& r, const Points& p) {
  // Two scalar inputs give exactly one point, so element 0 exists. Empty arrays take the other
  // branch, where nothing is read.
  if (p.scalar) return py::float_(r.data()[0]);
  return r.attr("reshape")(p.shape);
}

py::object table_call(const zan::FourierTable& t, py::handle a, py::handle b, py::handle threads_arg) {
  const Points p = take_points(a, b);
  const int threads = zan::start_workers(take_threads(threads_arg));
  py::array_t<double> r(static_cast<py::ssize_t>(p.size));
  // p owns the arrays behind these pointers and must outlive the loop, which runs without the lock
  // and touches no Python object.
  const double *pa = p.a.data(), *pb = p.b.data();
  double* pr = r.mutable_data();
  {
    py::gil_scoped_release unlocked;
    // Each block writes only its own stretch of pr and the table is const, so the blocks need no
    // locking among themselves.
    zan::parallel_for(threads, static_cast<std::int64_t>(p.size), [&](std::int64_t b0, std::int64_t e0, int) {
      t.evaluate(static_cast<std::size_t>(e0 - b0), pa + b0, pb + b0, pr + b0);
    });
  }
  return shaped(r, p);
}

py::tuple table_gradient(const zan::FourierTable& t, py::handle a, py::handle b, py::handle threads_arg) {
  const Points p = take_points(a, b);
  const int threads = zan::start_workers(take_threads(threads_arg));
  const auto s = static_cast<py::ssize_t>(p.size);
  py::array_t<double> f(s), da(s), db(s);
  const double *pa = p.a.data(), *pb = p.b.data();
  double *pf = f.mutable_data(), *pda = da.mutable_data(), *pdb = db.mutable_data();
  {
    py::gil_scoped_release unlocked;
    zan::parallel_for(threads, static_cast<std::int64_t>(p.size), [&](std::int64_t b0, std::int64_t e0, int) {
      // `with_gradient` takes one point at a time, so the block is walked here, filling three
      // arrays at the same index.
      for (std::int64_t i = b0; i < e0; ++i) {
        const zan::FourierTable::Gradient g = t.with_gradient(pa[i], pb[i]);
        pf[i] = g.f;
        pda[i] = g.df_da;
        pdb[i] = g.df_db;
      }
    });
  }
  return py::make_tuple(shaped(f, p), shaped(da, p), shaped(db, p));
}

zan::FourierTable make_table(py::handle c_arg) {
  const auto c = take_doubles("coefficients", c_arg, 1);
  const std::int64_t n = c.shape(0);
  const std::int64_t h = order_of(n);
  // The cap keeps the order well within int: order 10000 already means 20001^2 = 400040001
  // coefficients.
  if (h < 0 || h > 10000) {
    value_error("a table of order H holds (2 H + 1)^2 coefficients, not " + std::to_string(n));
  }
  return zan::FourierTable(c.data(), static_cast<std::size_t>(n), static_cast<int>(h));
}

}  // namespace

PYBIND11_MODULE(_zan, m) {
  m.doc() = "The compiled part of zan; use the package zan.";
  // Every docstring starts with its own signature line.
  py::options options;
  options.disable_function_signatures();
  zan::set_program_name("zan");
  // Must be in place before a binding can be called; from here on a report that would end the
  // process arrives as `Ended`.
  zan::set_terminate_hook(throw_ended);
  // Asked of the threading module, since the import may happen on another thread, whose own
  // identity would be the wrong one to keep.
  main_thread_ident =
      py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();

  py::register_exception_translator([](std::exception_ptr e) {
    try {
      // Only `Ended` is caught below; other exceptions leave the lambda again and pybind11 offers
      // them to its remaining translators.
      if (e) std::rethrow_exception(e);
    } catch (const Ended& x) {
      // The wording of the report picks the Python type: any report containing "memory" in lower
      // case becomes a MemoryError, so a change of that text in the library changes what callers
      // must catch.
      const bool memory = x.report.find("memory") != std::string::npos;
      const std::string text =
          x.report.empty() ? "the library ended the computation with status " + std::to_string(x.status)
                           : x.report;
      PyErr_SetString(memory ? PyExc_MemoryError : PyExc_RuntimeError, text.c_str());
    }
  });

  m.def("fit", &fit, R"(fit(a, b, v, hmax, wt=1.0, threads=None) -> numpy.ndarray

The restrained Fourier fit of hartab: the (2 hmax + 1)**2 coefficients
(float64) in hartab's numbering (index 0 here is coefficient 1 of the
table), the numbers ``hartab --hmax H --wt W`` writes.

a, b: the two angles in degrees; v: the values; 1-D array-likes of equal
length.  Each value and wt is rounded once to a 4-byte float (float32
arrays are taken as they are), as hartab reads its input.  threads: the
threads to use (None: what hartab would use); the numbers never depend
on it.  The interpreter's lock is released while the fit runs.  Ctrl-C
is taken when the fit has ended: one fit runs to its end, then
KeyboardInterrupt is raised and its result dropped.

Refused before any work: ValueError for a value not finite or outside the
4-byte range (naming the array and the 0-based index of the first bad
sample), arrays of different lengths or not one-dimensional, no sample,
an order below 0 or too large to be stored, a weight not finite or
negative; MemoryError when the machine cannot give what the fit needs.)",
        py::arg("a"), py::arg("b"), py::arg("v"), py::arg("hmax"), py::arg("wt") = 1.0,
        py::arg("threads") = py::none());
  m.def("leave_one_out", &leave_one_out,
        R"(leave_one_out(a, b, v, hmax, wt=1.0, samples=None, threads=None) -> (full, rows)

The full fit and the leave-one-out fits of ``hartab --ccv`` (angles in
degrees, as for fit): full holds
the (2 hmax + 1)**2 coefficients of the fit to every sample, rows[i] those
of the fit without sample samples[i].  samples: 0-based indices of the
samples to leave out (any order, or a range), all of them by default;
the program numbers samples from 1, so samples=range(s - 1, s - 1 + c)
gives the lists of ``hartab --ccv --start s --count c``.

Arguments, checks and threads as for fit (a sample index outside
0 .. len(a) - 1 is a ValueError too); the returned arrays count in the
memory check.  Ctrl-C stops the queue: no further fit starts, and
KeyboardInterrupt is raised once the fits in progress have ended.)",
        py::arg("a"), py::arg("b"), py::arg("v"), py::arg("hmax"), py::arg("wt") = 1.0,
        py::arg("samples") = py::none(), py::arg("threads") = py::none());
  m.def("scan", &scan, R"(scan(a, b, v, hmax, wt, threads=None) -> dict

What hartab-scan prints: for every order in hmax (a whole number or a
list) and every weight in wt (a number or a list, each more than 0), in
that order, the RMS fit residual, the RMS closed-form leave-one-out
residual and the largest leave-one-out residual.  The dict holds the
arrays "hmax", "wt" (the 4-byte weights), "rms_fit", "rms_loo",
"max_abs_loo" (NaN where the restrained matrix is not positive
definite), and "best", the (hmax, wt) pair with the smallest finite
rms_loo, or None.  Checks as for fit; a repeated order or weight is a
ValueError.  Ctrl-C stops after the pair in progress.)",
        py::arg("a"), py::arg("b"), py::arg("v"), py::arg("hmax"), py::arg("wt"),
        py::arg("threads") = py::none());
  m.def("format_table", &format_table, R"(format_table(c) -> str

hartab's text for the coefficients c ((2 H + 1)**2 of them): "{", each
value right-aligned in 15 characters with 8 decimals, separated by ",",
"}" and a line end.  A value too wide for its field is 15 asterisks;
values that are not numbers are written "NaN", "Infinity" and
"-Infinity", as hartab writes them.)",
        py::arg("c"));
  m.def("format_ccv", &format_ccv, R"(format_ccv(hmax, full, rows) -> str

The text of ``hartab --ccv``: the order, the full fit and the leave-one-out
lists rows (a 2-D array, one fit a row, possibly none), in the layout
the program writes.)",
        py::arg("hmax"), py::arg("full"), py::arg("rows"));
  m.def("parse_table", &parse_table, R"(parse_table(text) -> (hmax, full, rows)

Reads a plain table or a ``--ccv`` output: the order, the full fit (a
float64 array) and the left-out fits as a 2-D array (no rows for a plain
table).  "NaN", "Infinity" and "-Infinity" are read as written; a field of
asterisks, an item that is no number or text out of place is a ValueError
naming its line and column.)",
        py::arg("text"));
  m.def("read_table", &read_table, R"(read_table(path) -> (hmax, full, rows)

parse_table on the contents of the file at path.)",
        py::arg("path"));
  // Sets the counter read by `obtain`: 0 makes the next request fail, 2 the third, and a negative
  // value none. The counter is shared by the process, so a count not used up carries over to later
  // calls.
  m.def(
      "_fail_allocation", [](long k) { fail_countdown.store(k); }, py::arg("k"));

  // Construction goes through `make_table`, so an array of a wrong length is refused before a
  // table exists.
  py::class_<zan::FourierTable>(m, "FourierTable", R"(FourierTable(coefficients)

A table of (2 H + 1)**2 coefficients as hartab writes them (coefficient
1 at index 0), evaluated as the C++ header zan/fourier_table.hpp does, in
double: t(a, b) gives f at angles in degrees, elementwise with numpy
broadcasting (a float for scalar input); t.gradient(a, b) gives f and
its partial derivatives per degree of a and of b.  threads splits the
points (None: what hartab would use).)")
      .def(py::init(&make_table), py::arg("coefficients"))
      .def_property_readonly("hmax", &zan::FourierTable::hmax)
      .def(
          "__call__", &table_call,
          "t(a, b, threads=None): f at angles a and b in degrees, elementwise with broadcasting; a float for "
          "scalars.",
          py::arg("a"), py::arg("b"), py::arg("threads") = py::none())
      .def("gradient", &table_gradient,
           "t.gradient(a, b, threads=None) -> (f, df_da, df_db): f and its partial derivatives per degree.",
           py::arg("a"), py::arg("b"), py::arg("threads") = py::none());
}
