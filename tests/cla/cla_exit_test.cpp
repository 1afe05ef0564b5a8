// Every way the registry ends the process: usage requests, registration
// errors, undeclared keys and values of the wrong type.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cla/cla.hpp"
#include "tests/cla/tool_options.hpp"
#include "tests/support/child.hpp"

namespace zan::cla {
namespace {

using Args = std::vector<std::string>;
using test::register_tool_options;

// Output of the tool's usage request; the exact text is checked elsewhere,
// here it only has to be what cla_help writes.
std::string tool_usage() {
  // Only the child's standard output is kept, so a failing child would give a short or empty text
  // here; the caller checks for that before comparing.
  return test::run_in_child([] {
           register_tool_options();
           cla_help("hartab");
         })
      .out;
}

// What cla_show writes for the tool's registry. UnknownKeys appends it to its expected outputs, so
// the listing's own layout is not repeated there.
std::string tool_listing() {
  return test::run_in_child([] {
           register_tool_options();
           cla_show();
         })
      .out;
}

// Messages that quote an argument show it in a field of 80 characters, so "input" becomes 5
// letters and 75 blanks. A text longer than 80 would be cut to 80 by the same resize.
std::string padded(std::string_view s) {
  std::string p(s);
  p.resize(80, ' ');
  return p;
}

TEST(ClaExit, UsageSwitchAsFirstArgument) {
  const std::string usage = tool_usage();
  // Without this check two empty outputs would compare equal below and the test would pass with no
  // usage text written.
  ASSERT_NE(usage.find(" General usage:"), std::string::npos);
  // "-h" is also the tool's short key for "--hmax", yet as the first argument it asks for usage
  // even when a value follows. Trailing blanks do not hide a switch, and whatever comes after it
  // is ignored.
  const Args requests[] = {{"-h"},          {"-h", "5"}, {"-?"},      {"/?"},       {"-H"},
                           {"-help"},       {"--help"},  {"--usage"}, {"-h  "},     {"--help", "-w"},
                           {"-h", "stray", "-x"}};
  for (const Args& args : requests) {
    SCOPED_TRACE(testing::PrintToString(args));
    const test::ChildResult r = test::run_in_child([&] {
      register_tool_options();
      cla_set_arguments(args);
      cla_validate("hartab");
      // Goes to standard output, so if cla_validate came back the output would no longer equal the
      // usage text.
      cla_message("validate returned");
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "");
  }
}

TEST(ClaExit, UsageTextThatCannotBeWrittenIsNotSuccess) {
  // The device exists only on some systems; writes to it fail as if the disk were full.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const test::ChildResult r = test::run_in_child([] {
    // Has to come before cla_validate, which writes the text and ends the process in the same
    // call.
    test::stdout_to_full_device();
    register_tool_options();
    cla_set_arguments({"--help"});
    cla_validate("hartab");
  });
  // Status 1 keeps a failed write apart from a usage request that was served (0) and from a fatal
  // registry error (6).
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("standard output could not be written"), std::string::npos) << r.err;
}

TEST(ClaExit, RegistrationErrors) {
  struct Case {
    std::string_view name;
    std::function<void()> f;
    std::string err;
  };
  // Each case is a whole registration sequence run on an empty registry; where there are several
  // calls, only the last one is refused.
  const Case cases[] = {
      {"first key with leading blank", [] { cla_register(" a", "--a", "", 3, ""); },
       " Attempt to register cla key containing a space.\n"},
      {"later key with leading blank",
       [] {
         cla_register("-a", "--a", "", 3, "");
         cla_register(" b", "--b", "", 3, "");
       },
       " Attempt to register cla key containing a space.\n"},
      {"long key with a blank", [] { cla_register("-a", "--a b", "", 3, ""); },
       " Attempt to register long key containing space\n"},
      {"long key with leading blank", [] { cla_register("-a", " --a", "", 3, ""); },
       " Attempt to register long key containing space\n"},
      {"key twice",
       [] {
         // The third call differs in long key and kind, so the short key alone makes it a
         // duplicate.
         cla_register("-a", "--a", "", 3, "");
         cla_register("-b", "--b", "", 3, "");
         cla_register("-a", "--other", "", 1, "");
       },
       " Attempt to register cla key already registered-a\n"},
      {"key twice once cut",
       [] {
         // Short keys hold two characters: "-abc" is stored as "-a" and then collides with the
         // first entry, and the message names the cut key.
         cla_register("-a", "--a", "", 3, "");
         cla_register("-abc", "--abc", "", 3, "");
       },
       " Attempt to register cla key already registered-a\n"},
      {"positional key with a blank", [] { pcla_register("in put", "", 3, ""); },
       " Error: pcla key contains a space character.\n"},
      {"positional key with leading blank",
       [] {
         pcla_register("a", "", 3, "");
         pcla_register(" b", "", 3, "");
       },
       " Error: pcla key contains a space character.\n"},
      {"positional key twice",
       [] {
         pcla_register("input", "", 3, "");
         // Trailing blanks do not make a new key, so this is "input" again. The message shows it
         // padded to 80 characters.
         pcla_register("input  ", "", 1, "");
       },
       " pcla key already been registered" + padded("input") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const test::ChildResult r = test::run_in_child([&] {
      cla_init();
      c.f();
      // Would show up in r.out, so the empty output expected below proves that the last
      // registration did not return.
      cla_message("registration returned");
    });
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }

  // What is not an error: a key's trailing blanks, keys and long keys that
  // differ, the same long key twice, the same text as keyed and positional.
  const test::ChildResult ok = test::run_in_child([] {
    cla_init();
    // A blank at the end of a short key is allowed, unlike one in front. "--x  " and the "--x" of
    // the next call are the same long key, which may be shared.
    cla_register("- ", "--x  ", "", 3, "");
    cla_register("-b", "--x", "", 3, "");
    cla_register("-B", "", "", 3, "");
    pcla_register("b", "", 3, "");
    pcla_register("-b", "", 3, "");
    // The counts show that all five calls were accepted: three keyed entries and two positional
    // ones.
    cla_message(std::to_string(cla_num) + " " + std::to_string(pcla_num));
  });
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, " 3 2\n");
  EXPECT_EQ(ok.err, "");
}

// The two kinds of lookup fail differently: a getter ends with status 5 and puts its message on
// standard output ahead of the listing, while cla_key_present ends with status 6 and puts its
// message on standard error.
TEST(ClaExit, UnknownKeys) {
  const std::string listing = tool_listing();
  struct Case {
    std::function<void()> f;
    int status;
    std::string out, err;
  };
  const std::string retrieve = " Error: You tried to retrieve an unknown command line argument: ";
  const Case cases[] = {
      {[] { FixedText<80> v; cla_get_char("-x", v); }, 5, retrieve + "-x\n" + listing, ""},
      {[] { std::int32_t v = 0; cla_get_int_i4("--hmax3", v); }, 5, retrieve + "--hmax3\n" + listing, ""},
      {[] { bool v = false; cla_get_flag("--CCV  ", v); }, 5, retrieve + "--CCV\n" + listing, ""},
      {[] { double v = 0; cla_get_float_r8("input", v); }, 5, retrieve + "input\n" + listing, ""},
      {[] { cla_key_present("-x"); }, 6, listing, " Unknown command line argument: -x\n"},
      {[] { cla_key_present("input"); }, 6, listing, " Unknown command line argument: input\n"},
  };
  for (const Case& c : cases) {
    // The cla_key_present cases start with the same listing, so the error text is added to tell
    // their traces apart.
    SCOPED_TRACE(c.out.substr(0, 80) + c.err);
    const test::ChildResult r = test::run_in_child([&] {
      register_tool_options();
      // "-x" and "input" are really on the command line: being given does not make a key declared.
      cla_set_arguments({"-x", "1", "input"});
      c.f();
      cla_message("returned");
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }

  // An entry whose default holds the no-value marker counts as undeclared.
  const test::ChildResult r = test::run_in_child([] {
    cla_init();
    // The marker has an extra x on both sides, so holding it anywhere in the default is enough;
    // the text need not equal it.
    cla_register("-m", "--marked", "", 3, "xTHIS_IS_THE_EMPTY_STRINGx");
    // A value given on the command line does not rescue the entry.
    cla_set_arguments({"-m", "given"});
    FixedText<80> v;
    cla_get_char("-m", v);
  });
  EXPECT_EQ(r.status, 5);
  // Compares the message line only, whose end "-m\n" accounts for the 3; the listing that follows
  // is left out.
  EXPECT_EQ(r.out.substr(0, retrieve.size() + 3), retrieve + "-m\n");
  const test::ChildResult p = test::run_in_child([] {
    cla_init();
    cla_register("-m", "--marked", "", 3, "THIS_IS_THE_EMPTY_STRING");
    cla_key_present("--marked");
  });
  EXPECT_EQ(p.status, 6);
  EXPECT_EQ(p.err, " Unknown command line argument: --marked\n");
}

TEST(ClaExit, ValueNotOfTheWantedType) {
  // Unscoped so that the table can name the getters bare.
  enum Getter { i4, i8, r4, r8 };
  struct Case {
    Args args;
    std::string_view key;
    Getter getter;
    std::string value;  // as it appears in the message, before padding
  };
  // The large numbers lie just past a limit: 2147483648 is one more than the largest 32-bit
  // integer, and 1e39 is too big for a float though a double would hold it. In the last case "-c"
  // is a flag and consumes nothing, so "stray" becomes the value of "free".
  const Case cases[] = {
      {{"-w", "-h"}, "-w", r4, "-h"},
      {{"-h", "3.5"}, "-h", i4, "3.5"},
      {{"-h", "1e3"}, "-h", i8, "1e3"},
      {{"-h", "abc"}, "-h", i4, "abc"},
      {{"-h", "5abc"}, "-h", i4, "5abc"},
      {{"-h", "2147483648"}, "-h", i4, "2147483648"},
      {{"-h", "9223372036854775808"}, "-h", i8, "9223372036854775808"},
      {{"-w", "1e39"}, "-w", r4, "1e39"},
      {{"-w", "1e309"}, "-w", r8, "1e309"},
      {{"-w", "inf"}, "-w", r4, "inf"},
      {{"-w", "nan"}, "-w", r8, "nan"},
      {{"-w", "0x10"}, "-w", r8, "0x10"},
      {{"-w", " 1.5.2 "}, "-w", r4, " 1.5.2"},
      {{"-s"}, "-s", i4, ""},          // last argument: nothing to read
      {{"--start="}, "--start", i8, ""},
      {{"-w", ""}, "-w", r8, ""},
      {{"-s", std::string(90, '9')}, "-s", i8, std::string(80, '9')},
      {{"-c", "stray"}, "free", i4, "stray"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const test::ChildResult r = test::run_in_child([&] {
      register_tool_options();
      pcla_register("free", "a positional number", 1, "0");
      cla_set_arguments(c.args);
      // One variable for each getter, since each takes its own type by reference.
      std::int32_t a = 0;
      std::int64_t b = 0;
      float f = 0;
      double d = 0;
      switch (c.getter) {
        case i4: cla_get_int_i4(c.key, a); break;
        case i8: cla_get_int_i8(c.key, b); break;
        case r4: cla_get_float_r4(c.key, f); break;
        case r8: cla_get_float_r8(c.key, d); break;
      }
      cla_message("returned");
    });
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, " Input value not correct type: " + padded(c.value) + "\n");
  }
}

TEST(ClaExit, ValueIsShownEscaped) {
  // The caller's value with a terminal's control bytes: shown as \xHH,
  // the rest of its 80 characters as they are.
  const std::string value = "1\x1b[2J\r";
  // The value is 6 characters long: the hex escape stops at 1b because "[" is not a hex digit.
  const test::ChildResult r = test::run_in_child([&] {
    register_tool_options();
    cla_set_arguments({"--hmax", value});
    std::int32_t h = 0;
    cla_get_int_i4("--hmax", h);
  });
  EXPECT_EQ(r.status, 6);
  // The padding counts the characters of the value before escaping, 80 - 6 = 74 blanks, so the
  // printed field is wider than 80. The carriage return appears in its short form, \r.
  EXPECT_EQ(r.err, " Input value not correct type: 1\\x1b[2J\\r" + std::string(80 - value.size(), ' ') + "\n");
}

}  // namespace
}  // namespace zan::cla
