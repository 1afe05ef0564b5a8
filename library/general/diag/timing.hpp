// The CPU-time log: each stage mark charges the CPU time since the previous
// mark to the named stage, and the totals are printed on request when the
// option "VERBOSE" is set.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "library/base/fixed_text.hpp"

namespace zan::diag {

inline constexpr std::int32_t LABMAX = 40;

// Stage label i (from 1) is label[i - 1], as stored: cut or blank-filled to
// 50 characters.
struct LabTbl {
  std::array<FixedText<50>, LABMAX> label{};
};
extern LabTbl labtbl;

// Accumulated CPU time of label i in hundredths of a second, at total[i - 1].
struct LabTim {
  std::array<std::int32_t, LABMAX> total{};
};
extern LabTim labtim;

// Number of labels in use.
struct LabCnt {
  std::int32_t count = 0;
};
extern LabCnt labcnt;

// CPU time of the last mark, hundredths of a second; 0 before any mark, so
// a first stage without "INITIALIZE" is charged the time since the start.
struct Time {
  std::int32_t mark = 0;
};
extern Time time;

// "INITIALIZE" empties the log and starts a mark; "REPORT" prints the totals
// when "VERBOSE" is set (creating that option when new) and changes nothing;
// any other text names the stage that has just ended.  A label longer than 50
// characters is matched by its first 50, as stored, so it charges one entry.
// A 41st label ends the process with the capacity report.
void timestamp(std::string_view label);

}  // namespace zan::diag
