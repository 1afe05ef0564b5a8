// Program options: named switches that a program sets and library routines
// consult to change what they write ("DEBUG", "DIAGONAL", "VERBOSE").  Every
// operation creates a missing option, clear, before acting, so asking about
// an option never fails until the table is full.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "library/base/fixed_text.hpp"

namespace zan::diag {

inline constexpr std::int32_t OPTMAX = 20;

// Option k (from 1) is state[k - 1]: 1 set, 0 clear.  The library start-up
// sets the count to 0, which forgets every option.
struct Options {
  std::int32_t count = 0;
  std::array<std::int32_t, OPTMAX> state{};
};
extern Options options;

// Option k (from 1) is name[k - 1].
struct COptions {
  std::array<FixedText<8>, OPTMAX> name{};
};
extern COptions coptions;

// The option's number; a new name takes the next entry, clear.  Names are
// compared as 8-character fields ("DEBUG" is "DEBUG   "), case-sensitively.
// A 21st name ends the process with the capacity report.
std::int32_t getopt(std::string_view name);

void setopt(std::string_view name);
void clearopt(std::string_view name);

// 1 when the option is set, 0 when clear.
std::int32_t optset(std::string_view name);

}  // namespace zan::diag
