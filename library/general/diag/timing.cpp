/*
 * Books CPU time to named stages as differences of one running clock. A call of timestamp resets
 * the log, prints the totals, or finds its label (adding it when new) and charges it with the time
 * since the shared mark, which then moves to the present.
 */
#include "library/general/diag/timing.hpp"

#include <cstddef>
#include <string>

#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/general/diag/options.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/diag/unix_code.hpp"

namespace zan::diag {

LabTbl labtbl;
LabTim labtim;
LabCnt labcnt;
Time time;

namespace {

std::size_t slot(std::int32_t i) { return static_cast<std::size_t>(i - 1); }

void report_timing() {
  const bool verbose = optset("VERBOSE") == 1;
  if (!verbose || labcnt.count <= 0) return;
  Output& o = out();
  o.end_line();
  o.line(" Program timing information:");
  for (std::int32_t i = 1; i <= labcnt.count; ++i) {
    std::string s;
    // Hundredths become seconds: a total of 270 prints as 2.70.
    put_f(s, static_cast<double>(static_cast<float>(labtim.total[slot(i)]) / 100.0f), 10, 2);
    s += " sec to ";
    put_a(s, labtbl.label[slot(i)].view(), 50);
    o.line(s);
  }
}

void charge(std::int32_t i) {
  // One reading serves both as the end of this stage and the start of the next, so no time is lost
  // between them.
  const std::int32_t now = itime(0);
  labtim.total[slot(i)] += now - time.mark;
  time.mark = now;
}

}  // namespace

void timestamp(std::string_view label) {
  const std::string_view t = trim_right(label);
  if (t == "INITIALIZE") {
    labcnt.count = 0;
    time.mark = itime(0);
    return;
  }
  if (t == "REPORT") {
    report_timing();
    return;
  }
  const FixedText<50> key(label);
  std::int32_t found = 0;
  for (std::int32_t i = 1; i <= labcnt.count; ++i) {
    if (labtbl.label[slot(i)] == key) found = i;  // the last match decides
  }
  if (found == 0) {
    if (labcnt.count + 1 > LABMAX) allocationerror("LABMAX", "timing labels");
    found = ++labcnt.count;
    labtbl.label[slot(found)] = key;
    labtim.total[slot(found)] = 0;
  }
  charge(found);
}

}  // namespace zan::diag
