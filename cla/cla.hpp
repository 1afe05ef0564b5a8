// The command-line registry: a program declares its keyed and positional
// arguments, the registry answers a usage request and hands out values by
// key, converted only when asked for.  It keeps the command line as given
// and scans it again on every retrieval; nothing is parsed ahead.  Every
// error ends the process (status 6, or 5 for retrieving an undeclared key).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/base/fixed_text.hpp"

namespace zan::cla {

// A keyed argument, named on the command line by its key or long key.
struct cla_entry {
  FixedText<2> key;
  FixedText<80> longkey;
  FixedText<256> description;
  std::int32_t kind = 0;
  FixedText<80> default_value;
};

// A positional argument, counted among the arguments no key claims.
struct pcla_entry {
  FixedText<80> key;
  FixedText<256> description;
  std::int32_t kind = 0;
  FixedText<80> default_value;
};

// Kind codes; only the flag changes how the registry treats an argument.
constexpr std::int32_t cla_kind_integer = 1;
constexpr std::int32_t cla_kind_float = 2;
constexpr std::int32_t cla_kind_character = 3;
constexpr std::int32_t cla_kind_xcharacter = 4;
constexpr std::int32_t cla_kind_logical = 5;
constexpr std::int32_t cla_kind_flag = 6;

constexpr std::size_t cla_kind_count = 6;
constexpr std::size_t cla_true_count = 6;

// The registries grow by one entry a declaration; positions 1..count are
// elements 0..count-1.
extern cla_entry* cla_registry;
extern std::int32_t cla_num;
extern pcla_entry* pcla_registry;
extern std::int32_t pcla_num;
// Kind names by code (element code-1), the no-value marker, the true texts.
extern std::array<FixedText<80>, cla_kind_count> cla_kindstr;
extern FixedText<80> cla_empty;
extern std::array<FixedText<80>, cla_true_count> cla_true_str;

// Records the process's command line; argv[0], the program's name, is not
// an argument.  Called first thing in main.
void cla_set_command_line(int argc, const char* const* argv);
// The same from the arguments alone, for tests.
void cla_set_arguments(const std::vector<std::string>& args);

// Empties both registries and fills the fixed tables; precedes everything.
void cla_init();
// Declares a keyed argument; a blank inside a key or a repeated key ends
// the process.
void cla_register(std::string_view key, std::string_view longkey, std::string_view description,
                  std::int32_t kind, std::string_view default_value);
// Declares a positional argument.
void pcla_register(std::string_view key, std::string_view description, std::int32_t kind,
                   std::string_view default_value);
// Answers a usage switch given as the first argument (usage text, status 0);
// returns otherwise.
void cla_validate(std::string_view progname);
// Usage text on standard output; the program name is written as passed.
void cla_help(std::string_view progname);
// Every declaration in detail, with what the command line holds for each
// positional entry.
void cla_show();
// Whether the argument is on the command line; an undeclared key ends the
// process with status 6.
bool cla_key_present(std::string_view key);

// Getters: a key beginning with "-" selects a keyed entry, any other a
// positional one.  An undeclared key ends the process with status 5; a
// value that is not a number of the wanted type with status 6.  A number
// getter leaves the variable alone when there is no value to read.
void cla_get_char(std::string_view key, FixedText<80>& value);
void cla_get_flag(std::string_view key, bool& v);
void cla_get_logical(std::string_view key, bool& v);
void cla_get_int_i4(std::string_view key, std::int32_t& v);
void cla_get_int_i8(std::string_view key, std::int64_t& v);
void cla_get_float_r4(std::string_view key, float& v);
void cla_get_float_r8(std::string_view key, double& v);

// The free arguments, those neither a key nor a key's value, in order and
// trimmed; a program without positional entries refuses them.
std::vector<std::string> cla_free_arguments();

// Whether arg names the entry: the key or long key alone, or followed by
// "=" and a value.
bool key_arg_match(std::string_view key, std::string_view longkey, std::string_view arg);
// Equality of texts without their trailing blanks.
bool cla_str_eq(std::string_view a, std::string_view b);
std::int32_t cla_eq(std::string_view a, std::string_view b);

// The message on standard error, then the end with status 6.
[[noreturn]] void cla_fatal(std::string_view message);
// One line on standard output.
void cla_message(std::string_view message);

}  // namespace zan::cla
