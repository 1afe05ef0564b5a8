// How much memory the machine can still give this process.  Under
// overcommit an allocation that succeeds proves nothing, so the tool checks
// what its arrays need against this before it obtains them.
#pragma once

#include <cstdint>
#include <optional>

namespace zan::hartab {

// Bytes available: the kernel's estimate of memory available without
// swapping, bounded by the control group's limit where one is set and by
// what the process's address-space and data limits leave.  Empty when none
// of these can be read.
std::optional<std::uint64_t> available_memory();

// a + b and a * b, or empty when the result does not fit 64 bits.
std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b);
std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b);

}  // namespace zan::hartab
