/*
 * Stores a program's argument declarations in two growing arrays and answers queries by matching
 * them against the saved command line. Keyed queries look for an argument that key_arg_match
 * accepts, while positional ones count the arguments left over by walk_free_arguments, so a
 * positional result also depends on which keys have been declared. The getters pass through
 * retrieve, and the numeric and truth readers then interpret the text it returns. The command line
 * and the registries are separate state: cla_init clears the registries and leaves the command
 * line alone, but it must run before declarations and retrievals.
 */
#include "cla/cla.hpp"

#include <memory>
#include <new>
#include <optional>

#include "library/base/escape.hpp"
#include "library/base/format.hpp"
#include "library/base/numread.hpp"
#include "library/base/output.hpp"
#include "library/base/process.hpp"

namespace zan::cla {

// These arrays are replaced on each declaration, so a pointer to an entry is invalid after the
// next one is registered.
cla_entry* cla_registry = nullptr;
std::int32_t cla_num = 0;
pcla_entry* pcla_registry = nullptr;
std::int32_t pcla_num = 0;
std::array<FixedText<80>, cla_kind_count> cla_kindstr{};
// The marker is searched for inside values, not compared whole, so a real default must not contain
// this text anywhere.
FixedText<80> cla_empty{};
std::array<FixedText<80>, cla_true_count> cla_true_str{};

namespace {

using Arg = FixedText<80>;

// The command line as the process received it, each argument cut to its
// field; never rewritten by a retrieval.
std::vector<Arg> command_line;

// Memory for a registry that cannot grow is a registry error like the others.
constexpr int registry_status = 6;

// Codes count from 1: code 6 reads element 5, while 0 or 7 gives "unknown". Registration accepts
// kinds unchecked, so the range test is needed here.
std::string_view kind_name(std::int32_t kind) {
  if (kind >= 1 && kind <= static_cast<std::int32_t>(cla_kind_count)) {
    return cla_kindstr[static_cast<std::size_t>(kind - 1)].trimmed();
  }
  return "unknown";
}

bool holds_marker(const Arg& value) {
  return value.trimmed().find(cla_empty.trimmed()) != std::string_view::npos;
}

bool contains_blank(std::string_view s) { return s.find(' ') != std::string_view::npos; }

bool is_keyed(const Arg& key) { return key[0] == '-'; }

// Grows a registry by one: the old entries go to a temporary array of the
// new size, the registry is recreated at that size and refilled, the new
// entry last.
template <class Entry>
void append_entry(Entry*& registry, std::int32_t& count, const Entry& entry) {
  // The entry must not refer into the registry itself, because the old array is released before
  // the entry is copied. Both callers pass a local object.
  const auto old_count = static_cast<std::size_t>(count);
  const std::size_t new_count = old_count + 1;
  Entry* tmp = obtain_array<Entry>(new_count, registry_status);
  std::uninitialized_copy_n(registry, old_count, tmp);
  release_memory(registry);
  // Cleared before the next allocation, so the global does not hold a released pointer if that
  // call ends the process.
  registry = nullptr;
  registry = obtain_array<Entry>(new_count, registry_status);
  std::uninitialized_copy_n(tmp, old_count, registry);
  ::new (static_cast<void*>(registry + old_count)) Entry(entry);
  release_memory(tmp);
  count = static_cast<std::int32_t>(new_count);
}

// Pointers and counts are reset together, so loops bounded by the counts find nothing instead of
// reading released storage.
void release_registries() {
  release_memory(cla_registry);
  cla_registry = nullptr;
  cla_num = 0;
  release_memory(pcla_registry);
  pcla_registry = nullptr;
  pcla_num = 0;
}

// The position (from 1) of the first "=", 0 when there is none.
std::size_t equals_position(std::string_view a) {
  // For "--n=5" find gives 3 and the result is 4: substr(4) is then the value "5", and the first 4
  // - 1 characters are the key "--n".
  const std::size_t p = a.find('=');
  return p == std::string_view::npos ? 0 : p + 1;
}

// Keyed and positional retrieval name an undeclared key so.
[[noreturn]] void unknown_retrieval(const Arg& key) {
  cla_message(std::string("Error: You tried to retrieve an unknown command line argument: ") +
              std::string(key.trimmed()));
  // cla_show reads positional values through free_argument, not through a getter, so it cannot
  // come back here for another unknown key.
  cla_show();
  terminate_process(5);
}

// Unlike unknown_retrieval, this lists the declarations first and ends through cla_fatal, so the
// message goes to standard error and the status is 6.
[[noreturn]] void unknown_presence(const Arg& key) {
  cla_show();
  cla_fatal(std::string("Unknown command line argument: ") + std::string(key.trimmed()));
}

[[noreturn]] void not_correct_type(const Arg& value) {
  // The value is the caller's text: shown, never obeyed by a terminal.
  cla_fatal(std::string("Input value not correct type: ") + escape_text(value.str()));
}

// Walks the command line setting aside keys and the values they consume;
// calls visit(c, argument) for the c-th free argument until it returns true.
template <class Visit>
void walk_free_arguments(Visit visit) {
  // c counts free arguments from 1, and skip means the preceding key still expects its value. With
  // -n declared as an integer, "-n 5 in.txt" sets skip at "-n", consumes "5", and visits "in.txt"
  // with c = 1.
  std::int32_t c = 0;
  bool skip = false;
  for (const Arg& a : command_line) {
    const cla_entry* match = nullptr;
    for (std::int32_t i = 0; i < cla_num; ++i) {
      if (key_arg_match(cla_registry[i].key.view(), cla_registry[i].longkey.view(), a.view())) {
        match = &cla_registry[i];
        break;
      }
    }
    if (match != nullptr || skip) {
      // A flag or a key written with "=" leaves the next argument free. When the argument was a
      // consumed value, match is null and skip falls back to false. The search starts at 1 to
      // agree with key_arg_match, which does not take a leading "=" as a separator.
      skip = match != nullptr && match->kind != cla_kind_flag &&
             a.view().find('=', 1) == std::string_view::npos;
      continue;
    }
    ++c;
    if (visit(c, a)) return;
  }
}

// The q-th free argument, trimmed; none when there are fewer.
std::optional<Arg> free_argument(std::int32_t q) {
  std::optional<Arg> found;
  walk_free_arguments([&](std::int32_t c, const Arg& a) {
    if (c != q) return false;
    found = Arg(a.trimmed());
    return true;
  });
  return found;
}

// The position (from 1) of the last positional entry with this key, 0 when
// none has it.
std::int32_t positional_position(const Arg& key) {
  std::int32_t q = 0;
  for (std::int32_t i = 0; i < pcla_num; ++i) {
    if (cla_str_eq(pcla_registry[i].key.view(), key.view())) q = i + 1;
  }
  return q;
}

Arg keyed_value(const Arg& r) {
  Arg value = cla_empty;
  const cla_entry* entry = nullptr;
  // The scan runs to the end without a break, so if entries share a long key the last one declared
  // supplies the kind and default.
  for (std::int32_t i = 0; i < cla_num; ++i) {
    const cla_entry& e = cla_registry[i];
    if (key_arg_match(e.key.view(), e.longkey.view(), r.view())) {
      entry = &e;
      value = Arg(e.default_value.trimmed());
    }
  }
  // A keyed entry whose default holds the marker is treated like an undeclared one, before the
  // command line is consulted.
  if (entry == nullptr || holds_marker(value)) unknown_retrieval(r);

  const std::size_t n = command_line.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view a = command_line[i].trimmed();
    // The first occurrence on the command line decides; later repeats of the key are not reached.
    if (!key_arg_match(entry->key.view(), entry->longkey.view(), a)) continue;
    // A flag has no value to fetch, so its presence is reported as "t", one of the texts
    // read_truth accepts.
    if (entry->kind == cla_kind_flag) return Arg("t");
    const std::size_t p = equals_position(a);
    // For "--n=" p equals the length, and substr at the end yields an empty text instead of
    // throwing.
    if (p != 0) return Arg(a.substr(p));
    return i + 1 < n ? Arg(command_line[i + 1].trimmed()) : Arg();
  }
  return value;
}

Arg positional_value(const Arg& r) {
  const std::int32_t q = positional_position(r);
  if (q == 0) unknown_retrieval(r);
  const Arg d(pcla_registry[q - 1].default_value.trimmed());
  if (command_line.empty()) return d;
  std::optional<Arg> a = free_argument(q);
  // A positional default may hold the marker. It is returned as it stands, and read_number and
  // read_truth take it to mean no value.
  return a ? *a : d;
}

Arg retrieve(std::string_view key) {
  const Arg r(key);
  return is_keyed(r) ? keyed_value(r) : positional_value(r);
}

// A value is true if it contains one of the true texts, not only if it equals one: "10" is true
// through its "1", while "0" and "F" are false.
bool read_truth(std::string_view key) {
  const Arg value = retrieve(key);
  if (holds_marker(value)) return false;
  for (const Arg& t : cla_true_str) {
    if (value.trimmed().find(t.trimmed()) != std::string_view::npos) return true;
  }
  return false;
}

// The variable is written only for ReadStatus::value. The marker and the empty status return with
// it untouched, so a caller should set it beforehand; blank and bad do not return.
template <class T>
void read_number(std::string_view key, T& v) {
  const Arg value = retrieve(key);
  if (holds_marker(value)) return;
  const ReadResult<T> r = read_first_number<T>(value.view());
  switch (r.status) {
    case ReadStatus::value:
      v = r.value;
      return;
    case ReadStatus::empty:
      return;
    case ReadStatus::blank:
    case ReadStatus::bad:
      not_correct_type(value);
  }
}

void show_field(std::string_view label, std::string_view field) {
  std::string s(label);
  s += trim_right(field);
  cla_message(s);
}

}  // namespace

void cla_set_command_line(int argc, const char* const* argv) {
  command_line.clear();
  for (int i = 1; i < argc; ++i) command_line.emplace_back(std::string_view(argv[i]));
}

void cla_set_arguments(const std::vector<std::string>& args) {
  command_line.clear();
  for (const std::string& a : args) command_line.emplace_back(std::string_view(a));
}

void cla_init() {
  release_registries();
  // The order must follow the cla_kind_ codes, since kind_name indexes this table by code minus 1.
  cla_kindstr = {"integer", "float", "character", "xcharacter", "logical", "flag"};
  cla_empty = "THIS_IS_THE_EMPTY_STRING";
  cla_true_str = {"true", "on", "1", "t", "T", ".true."};
}

void cla_register(std::string_view key, std::string_view longkey, std::string_view description,
                  std::int32_t kind, std::string_view default_value) {
  cla_entry e;
  e.key = key;
  e.longkey = longkey;
  e.description = description;
  e.kind = kind;
  e.default_value = default_value;
  // The checks run on the stored fields, not on the parameters, so they test the same text that
  // later lookups compare.
  if (contains_blank(e.key.trimmed())) cla_fatal("Attempt to register cla key containing a space.");
  if (contains_blank(e.longkey.trimmed())) cla_fatal("Attempt to register long key containing space");
  // Only the short key has to be unique. Two entries that both leave it blank count as a repeat,
  // while a shared long key is accepted.
  for (std::int32_t i = 0; i < cla_num; ++i) {
    if (cla_registry[i].key.trimmed() == e.key.trimmed()) {
      cla_fatal(std::string("Attempt to register cla key already registered") +
                std::string(e.key.trimmed()));
    }
  }
  append_entry(cla_registry, cla_num, e);
}

// Declaration order fixes the position: the first entry takes free argument 1, the second free
// argument 2. A key beginning with "-" could not be retrieved, as the getters would look for it
// among the keyed entries.
void pcla_register(std::string_view key, std::string_view description, std::int32_t kind,
                   std::string_view default_value) {
  pcla_entry e;
  e.key = key;
  e.description = description;
  e.kind = kind;
  e.default_value = default_value;
  if (contains_blank(e.key.trimmed())) cla_fatal("Error: pcla key contains a space character.");
  for (std::int32_t i = 0; i < pcla_num; ++i) {
    if (pcla_registry[i].key.trimmed() == e.key.trimmed()) {
      cla_fatal(std::string("pcla key already been registered") + pcla_registry[i].key.str());
    }
  }
  append_entry(pcla_registry, pcla_num, e);
}

// Call this after the declarations, because cla_help lists what the registries hold at that
// moment. A usage switch in a later position is not examined.
void cla_validate(std::string_view progname) {
  if (command_line.empty()) return;
  static constexpr std::string_view switches[] = {"-h",    "-?",     "/?",     "-H",
                                                  "-help", "--help", "--usage"};
  const std::string_view first = command_line.front().trimmed();
  for (std::string_view s : switches) {
    if (first == s) {
      cla_help(progname);
      terminate_process(0);
    }
  }
}

void cla_help(std::string_view progname) {
  Output& o = out();
  o.line(" General usage:");
  o.put("   ");
  o.put(progname);
  o.line(" [--key] [value] | [--key]=[value] | -[flag] arg1 arg2 ...");
  o.line("  ");
  o.line(" Options and flags {default values}:");
  if (cla_num == 0) o.line(" None");
  for (std::int32_t i = 0; i < cla_num; ++i) {
    const cla_entry& e = cla_registry[i];
    std::string s = " ";
    s += e.key.trimmed();
    s += ' ';
    put_a(s, e.longkey.trimmed(), 24);  // right-aligned, cut to 24
    s += ":    ";
    s += e.description.trimmed();
    if (e.kind != cla_kind_flag) {
      s += "  {";
      s += e.default_value.trimmed();
      s += '}';
    }
    o.line(s);
  }
  o.line("  ");
  o.line(" Positional arguments:");
  if (pcla_num == 0) o.line(" None");
  for (std::int32_t i = 0; i < pcla_num; ++i) {
    const pcla_entry& e = pcla_registry[i];
    std::string s = " ";
    s += e.key.trimmed();
    s += ": ";
    s += e.description.trimmed();
    o.line(s);
  }
  o.line("  ");
  o.line(" Also, -?, -h, -H, -help, --help, and --usage are recognized.");
  o.line("  ");
}

void cla_show() {
  cla_message("General usage:");
  cla_message("  command -[key] [value] --[longkey] ARG1");
  cla_message("  The key/value pairs must be matched if they appear.");
  cla_message("  Key/value pairs and flags may be in any order.");
  cla_message(" ");
  cla_message("The following command line arguments and switches are expected:");
  for (std::int32_t i = 0; i < cla_num; ++i) {
    const cla_entry& e = cla_registry[i];
    show_field("         key: ", e.key.view());
    show_field("     longkey: ", e.longkey.view());
    show_field(" description: ", e.description.view());
    show_field("        kind: ", kind_name(e.kind));
    show_field("     default: ", e.default_value.view());
  }
  cla_message("The following positional (non-keyword) arguments are expected");
  for (std::int32_t i = 0; i < pcla_num; ++i) {
    const pcla_entry& e = pcla_registry[i];
    show_field("         key: ", e.key.view());
    show_field(" description: ", e.description.view());
    show_field("        kind: ", kind_name(e.kind));
    show_field("     default: ", e.default_value.view());
    // The report describes the command line's argument at this entry's
    // position, found as the positional getter finds it.
    const std::optional<Arg> a = free_argument(i + 1);
    if (a) {
      cla_message("    present?: T");
      // For a flag only the presence is shown. Other values come from the command line, so they
      // are escaped before reaching the terminal.
      if (e.kind != cla_kind_flag) show_field("       value: ", escape_text(a->view()));
    } else {
      cla_message("    present?: F");
    }
  }
  cla_message(" ");
  cla_message("Also, -?, -h, -H, -help, --help, and --usage are recognized.");
  cla_message(" ");
}

bool cla_key_present(std::string_view key) {
  const Arg r(key);
  if (!is_keyed(r)) {
    const std::int32_t q = positional_position(r);
    if (q == 0) unknown_presence(r);
    // Presence means that at least q free arguments were given; the entry's default plays no part.
    return free_argument(q).has_value();
  }
  Arg value = cla_empty;
  const cla_entry* entry = nullptr;
  for (std::int32_t i = 0; i < cla_num; ++i) {
    const cla_entry& e = cla_registry[i];
    if (key_arg_match(e.key.view(), e.longkey.view(), r.view())) {
      entry = &e;
      value = Arg(e.default_value.trimmed());
      break;
    }
  }
  if (entry == nullptr || holds_marker(value)) unknown_presence(r);
  for (const Arg& a : command_line) {
    if (key_arg_match(entry->key.view(), entry->longkey.view(), a.view())) return true;
  }
  return false;
}

void cla_get_char(std::string_view key, FixedText<80>& value) { value = retrieve(key); }
// Flags and logicals share one path, and the declared kind is not checked against the getter. An
// absent flag reads its default, so one declared with "F" gives false.
void cla_get_flag(std::string_view key, bool& v) { v = read_truth(key); }
void cla_get_logical(std::string_view key, bool& v) { v = read_truth(key); }
void cla_get_int_i4(std::string_view key, std::int32_t& v) { read_number(key, v); }
void cla_get_int_i8(std::string_view key, std::int64_t& v) { read_number(key, v); }
void cla_get_float_r4(std::string_view key, float& v) { read_number(key, v); }
void cla_get_float_r8(std::string_view key, double& v) { read_number(key, v); }

std::vector<std::string> cla_free_arguments() {
  std::vector<std::string> found;
  walk_free_arguments([&](std::int32_t, const Arg& a) {
    found.emplace_back(a.trimmed());
    // Returning false keeps the walk going to the last argument.
    return false;
  });
  return found;
}

bool key_arg_match(std::string_view key, std::string_view longkey, std::string_view arg) {
  if (cla_str_eq(arg, key) || cla_str_eq(arg, longkey)) return true;
  const std::size_t p = equals_position(arg);
  // Requiring p > 1 rejects an argument that starts with "=". Its key part would be empty and
  // would equal a blank key or long key.
  if (p > 1) {
    const std::string_view before = arg.substr(0, p - 1);
    return cla_str_eq(before, key) || cla_str_eq(before, longkey);
  }
  return false;
}

bool cla_str_eq(std::string_view a, std::string_view b) { return blank_equal(a, b); }

std::int32_t cla_eq(std::string_view a, std::string_view b) { return cla_str_eq(a, b) ? 1 : 0; }

void cla_fatal(std::string_view message) {
  err_line(std::string(" ") + std::string(message));
  terminate_process(6);
}

void cla_message(std::string_view message) {
  Output& o = out();
  o.put(' ');
  o.line(message);
}

}  // namespace zan::cla
