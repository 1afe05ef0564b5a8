// The driver pieces of hartab and the programs beside it (hartab-scan,
// hartab-plot): refusals under the program's name, the samples from
// standard input, and the checks of an order's size and of the memory a
// run needs, all made before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hartab/fourier.hpp"
#include "hartab/memory.hpp"

namespace zan::hartab {

// What every program does first: names itself (set_program_name) and takes
// a closed pipe or a file-size limit on its output for a write error to
// report, not a silent death (SIGPIPE and SIGXFSZ ignored).
void start_program(std::string_view name);

// "<program>: <message>" on standard error (the name set with
// set_program_name), then the end with `status`.
[[noreturn]] void refuse(const std::string& message, int status = 1);

// The samples of standard input, read as they arrive (a non-blocking
// descriptor is waited on).  A read error, an item that is not a number
// (echoed as read_error_message shows it), no complete sample, or memory
// that runs out while the samples grow is refused.
std::vector<Sample> read_samples_or_refuse();

// Whether the normal matrix of order hmax (0 or more) can be stored at all.
bool storable_order(std::int32_t hmax);
// The refusal of an order that is not: "hmax H is too large: ...".
std::string too_large_message(std::int32_t hmax);

// (2 hmax + 1)^2, refused when the normal matrix of that order could not be
// stored ("hmax H is too large: ...").
std::int64_t coefficients_or_refuse(std::int32_t hmax);

// Refuses "<what> needs X MB of memory, but only Y MB are available" when
// `available` (what the machine can give, see available_memory) is known
// and less than `bytes`; exactly `available` bytes fit.  A saturated
// `bytes` (2^64 - 1, see run_bytes) is refused, limit or none, as "<what>
// needs more memory than any machine has (2^64 bytes or more)".
void check_memory_or_refuse(const std::string& what, std::uint64_t bytes,
                            std::optional<std::uint64_t> available = available_memory());

// Registers --hmax (-h) and --wt (-w) as hartab declares them: one order,
// one restraint weight.
void declare_order_and_weight();
// After cla_validate: none of the programs takes a positional argument, so
// a stray one (a misspelt key or a misplaced value, which ignored would run
// with the wrong options) ends with status 6 and
// "unexpected argument "X" (see <program> --help)".
void refuse_stray_arguments(std::string_view program);
// Refuses "hmax must be 0 or more, not H" for a negative order.
void check_order(std::int32_t hmax);
// Refuses "wt must be 0 or more, not W" for a negative weight, which would
// reward high frequencies instead of damping them (and can make the normal
// matrix indefinite); 0 and -0 are the unrestrained fit.
void check_weight(float wt);

// -V/--version, a flag: registered after a program's other options, so that
// the usage text lists it last.
void declare_version();
// Right after cla_validate: with --version given, writes "<program>
// <version>" (the project's version) on standard output and ends with 0,
// or 1 when standard output cannot be written, reading no input.
void answer_version(std::string_view program);
// "<program> <version>", as --version writes it.
std::string version_line(std::string_view program);

// Standard input a terminal: one line on standard error says that samples
// are being read and how to end them.  Nothing for a file or a pipe.
void note_terminal_input();

// The hint written before the refusal of a stray argument that names an
// existing file (not a folder): "the samples are read from standard input:
// <program> < <name>", the name escaped; nullopt for any other argument.
std::optional<std::string> stray_file_hint(std::string_view program, const std::string& argument);

// Before the typed getter of a numeric option (key "-w", say; T one of
// std::int32_t, float): reads the option's value with the number reader as
// the getter will.  A value the getter will refuse first gets a line naming
// the option and why ("--wt \"1e40\" is not a 4-byte float in range"); the
// getter's own refusal follows.  A value with anything after its number
// ("0,5", "1 2") gets a warning naming the number read, one that begins
// with a comma or a slash (no number: the default stays) a warning too.
template <class T>
void check_option_value(std::string_view key);
// What check_option_value writes for the value text `value` of the option
// `option` (its long key), without the program's name: the refusal's reason
// or the warning; "" when the value reads cleanly.
template <class T>
std::string option_value_note(std::string_view option, std::string_view value);

// Runs a program's body; an exception that escapes it (a failed small
// allocation that no check could foresee) ends with "<program>: not enough
// memory" or its text and status 1, like every other refusal.
int run_guarded(int (*body)(int, char**), int argc, char** argv);

}  // namespace zan::hartab
