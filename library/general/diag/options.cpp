/*
 * Keeps the option table as two parallel arrays, names and states, sharing one count. Setting,
 * clearing and asking all go through getopt, which searches linearly and appends a missing name.
 */
#include "library/general/diag/options.hpp"

#include <cstddef>

#include "library/general/diag/report.hpp"

namespace zan::diag {

Options options;
COptions coptions;

namespace {

// The one place where an option number becomes a storage position.
std::int32_t& state_of(std::int32_t k) { return options.state[static_cast<std::size_t>(k - 1)]; }

}  // namespace

std::int32_t getopt(std::string_view name) {
  const FixedText<8> key(name);
  for (std::int32_t k = 1; k <= options.count; ++k) {
    if (coptions.name[static_cast<std::size_t>(k - 1)] == key) return k;
  }
  // Checked before the count changes, so a full table is never written past its end.
  if (options.count + 1 > OPTMAX) allocationerror("OPTMAX", "program options");
  ++options.count;
  coptions.name[static_cast<std::size_t>(options.count - 1)] = key;
  // The slot may still hold a 1 from before the count was set back to 0.
  state_of(options.count) = 0;
  return options.count;
}

void setopt(std::string_view name) { state_of(getopt(name)) = 1; }

void clearopt(std::string_view name) { state_of(getopt(name)) = 0; }

std::int32_t optset(std::string_view name) { return state_of(getopt(name)); }

}  // namespace zan::diag
