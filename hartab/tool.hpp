// What the programs beside hartab (hartab-scan, hartab-plot) share as
// drivers: refusals named by the program, the samples from standard input,
// and the checks of an order's size and of the memory a run needs, all made
// before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hartab/fourier.hpp"

namespace zan::hartab {

// "<program>: <message>" on standard error, then the end with `status`.
[[noreturn]] void refuse_as(std::string_view program, const std::string& message, int status = 1);

// The samples of standard input; a read error, an item that is not a
// number or no complete sample is refused with hartab's messages.
std::vector<Sample> read_samples_or_refuse(std::string_view program);

// Whether the normal matrix of order hmax (0 or more) can be stored at all.
bool storable_order(std::int32_t hmax);
// The refusal of an order that is not: "hmax H is too large: ...".
std::string too_large_message(std::int32_t hmax);

// (2 hmax + 1)^2, refused when the normal matrix of that order could not be
// stored ("hmax H is too large: ...").
std::int64_t coefficients_or_refuse(std::string_view program, std::int32_t hmax);

// Refuses "<what> needs X MB of memory, but only Y MB are available" when
// the machine cannot give `bytes` (nothing when it does not say).
void check_memory_or_refuse(std::string_view program, const std::string& what, std::uint64_t bytes);

}  // namespace zan::hartab
