// Matching, retrieval, conversion and the free-argument walk, in-process.
#include "cla/cla.hpp"
#include "tests/cla/tool_options.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zan::cla {
namespace {

using Args = std::vector<std::string>;
using test::register_tool_options;

// The variable starts with a text that no case expects, so a getter that writes nothing is
// noticed. Trailing blanks are dropped from the result, leading ones are kept.
std::string get_char(std::string_view key) {
  FixedText<80> v("unchanged?");
  cla_get_char(key, v);
  return std::string(v.trimmed());
}

TEST(ClaText, EqualityAndMatching) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // Blanks at the end do not count, as if the shorter text were padded; blanks in front and letter
  // case do.
  const Case eq[] = {
      {"", "", true},     {"  ", "", true},   {"ab", "ab  ", true}, {" ab", "ab", false},
      {"", "x", false},   {"Ab", "ab", false}, {"abc", "ab", false},
  };
  for (const Case& c : eq) {
    SCOPED_TRACE(std::string(c.a) + "|" + std::string(c.b));
    EXPECT_EQ(cla_str_eq(c.a, c.b), c.equal);
    EXPECT_EQ(cla_eq(c.a, c.b), c.equal ? 1 : 0);
  }

  struct Match {
    std::string_view arg;
    bool matches;
  };
  // The part of the argument before its first "=" must equal one of the two keys: "--hmax=a=b" is
  // compared as "--hmax". Values glued to the key ("-h3") and shortened long keys ("--hm") do not
  // match.
  const Match m[] = {
      {"-h", true},       {"--hmax", true},   {"-h=3", true},   {"--hmax=3", true},
      {"-h=", true},      {"-h==", true},     {"-h ", true},    {"=3", false},
      {"-h3", false},     {"--hmax3", false}, {"--hm", false},  {"-H", false},
      {"x=-h", false},    {"", false},        {"=", false},     {"--hmax=a=b", true},
  };
  for (const Match& c : m) {
    SCOPED_TRACE(std::string(c.arg));
    EXPECT_EQ(key_arg_match("-h", "--hmax", c.arg), c.matches);
  }
}

TEST(ClaRegistry, GrowsInOrderAndInitStartsAgain) {
  cla_init();
  // The letters run from "A" to "h" (65 + 39 = 104), so all 40 short keys differ and none is
  // refused as a duplicate.
  for (int i = 0; i < 40; ++i) {
    const std::string k = "-" + std::string(1, static_cast<char>('A' + i));
    cla_register(k, "--long" + std::to_string(i), "d" + std::to_string(i), i % 7, std::to_string(i));
    pcla_register("p" + std::to_string(i), "pd", 3, "v" + std::to_string(i));
  }
  ASSERT_EQ(cla_num, 40);
  ASSERT_EQ(pcla_num, 40);
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cla_registry[i].key, std::string("-") + static_cast<char>('A' + i));
    EXPECT_EQ(cla_registry[i].longkey, "--long" + std::to_string(i));
    // Kinds 0 to 6 are stored as given; 0 has no name in the listing but is no error here.
    EXPECT_EQ(cla_registry[i].kind, i % 7);
    EXPECT_EQ(cla_registry[i].default_value, std::to_string(i));
    EXPECT_EQ(pcla_registry[i].key, "p" + std::to_string(i));
  }
  // Texts are cut to their fields.
  cla_register("-xyz", std::string(100, 'L'), std::string(300, 'D'), 3, std::string(90, 'v'));
  // Entry 41 sits at index 40. Its key is cut to two characters, "-x", which is free because the
  // loop stopped at "h".
  EXPECT_EQ(cla_registry[40].key.view(), "-x");
  EXPECT_EQ(cla_registry[40].longkey.view(), std::string(80, 'L'));
  EXPECT_EQ(cla_registry[40].description.view(), std::string(256, 'D'));
  EXPECT_EQ(cla_registry[40].default_value.view(), std::string(80, 'v'));

  // Both counts fall back to zero, so the keys used above could be registered again.
  cla_init();
  EXPECT_EQ(cla_num, 0);
  EXPECT_EQ(pcla_num, 0);
  EXPECT_EQ(cla_empty.trimmed(), "THIS_IS_THE_EMPTY_STRING");
  // The table counts from 0 and the kinds from 1: index 3 is the name that the listing shows for
  // kind 4.
  EXPECT_EQ(cla_kindstr[3].trimmed(), "xcharacter");
  EXPECT_EQ(cla_true_str[5].trimmed(), ".true.");
}

TEST(ClaRetrieval, KeyedValues) {
  struct Case {
    Args args;
    std::string_view key;
    std::string_view value;
  };
  // An absent key gives its default text, a present flag gives "t", and any other present key
  // gives the text after "=" or, without one, the next argument.
  const Case cases[] = {
      {{}, "-h", "0"},
      {{}, "--wt", "1.0"},
      {{}, "-c", ".false."},
      {{"-w", "2", "-h", "5"}, "-h", "5"},
      {{"-h=5"}, "-h", "5"},
      {{"--hmax", "5"}, "-h", "5"},
      {{"--hmax=5"}, "--hmax", "5"},
      {{"--hmax", "3", "-h", "4"}, "-h", "3"},  // the first occurrence decides
      {{"-h", "4", "--hmax=3"}, "--hmax", "4"},
      {{"-s"}, "-s", ""},                      // last argument: blank value
      {{"-w", "-h"}, "-w", "-h"},              // a value may look like a key
      {{"-w=a=b  "}, "-w", "a=b"},
      {{"-w= 2"}, "-w", " 2"},
      {{"-w="}, "-w", ""},
      {{"-w", " lead"}, "-w", " lead"},
      {{"-c=false"}, "-c", "t"},               // a flag ignores its "=" part
      {{"-c", "x"}, "-c", "t"},
      {{"x", "-s", "9"}, "-s", "9"},
      {{"-W", "3"}, "-w", "1.0"},              // keys are case-sensitive
      {{"-h", "5"}, "-h=7", "5"},              // the asked key is matched like an argument
  };
  // One registration serves all the cases, as only the arguments change between them.
  register_tool_options();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + testing::PrintToString(c.args));
    cla_set_arguments(c.args);
    EXPECT_EQ(get_char(c.key), c.value);
  }
  // The arguments are shared by the whole process, so each in-process test that sets them clears
  // them at its end.
  cla_set_arguments({});
}

TEST(ClaRetrieval, LongArgumentsAreCutTo80) {
  register_tool_options();
  const std::string long_value(100, '7');
  cla_set_arguments({"-h", long_value});
  // As an argument of its own, the value is cut from 100 characters to 80.
  EXPECT_EQ(get_char("-h"), std::string(80, '7'));
  cla_set_arguments({"--wt=" + long_value});
  // Here the key shares the 80 characters with its value: "--wt=" takes 5 and leaves 75.
  EXPECT_EQ(get_char("-w"), std::string(75, '7'));
  // Cut to its field, the argument loses its "=" and takes the next one.
  cla_set_arguments({"-h" + std::string(78, ' ') + "=9", "4"});
  // "-h" and 78 blanks fill the 80 characters exactly, so "=9" falls off and what remains reads as
  // a plain "-h".
  EXPECT_EQ(get_char("-h"), "4");
  cla_set_arguments({});
}

TEST(ClaRetrieval, SharedLongKeyRetrievalTakesLaterPresenceEarlier) {
  cla_init();
  cla_register("-a", "--same", "first", 3, "A");
  cla_register("-b", "--same", "second", 3, "B");
  cla_set_arguments({"-a", "x", "-b", "y"});
  // "--same" matches both entries and the later one decides, so the value of "-b" is returned, not
  // that of "-a".
  EXPECT_EQ(get_char("--same"), "y");
  EXPECT_EQ(get_char("-a"), "x");
  cla_set_arguments({"-b", "y"});
  EXPECT_FALSE(cla_key_present("--same"));  // the first entry, "-a", is asked for
  cla_set_arguments({"-b", "y", "--same"});
  // The long key itself is now among the arguments, and it belongs to the first entry too.
  EXPECT_TRUE(cla_key_present("--same"));
  cla_set_arguments({"-b=y"});
  // Presence follows the entry, not the spelling: "-b=y" counts for "-b" but not for the first
  // entry, which "--same" picks.
  EXPECT_FALSE(cla_key_present("--same"));
  EXPECT_TRUE(cla_key_present("-b"));
  cla_set_arguments({});
}

TEST(ClaRetrieval, FlagsAndLogicals) {
  struct Case {
    std::string_view value;
    bool truth;
  };
  // A true word counts wherever it stands in the text: "none" holds "on", "10" holds "1" and "at"
  // holds "t". The no-value marker is false although it contains a capital T.
  const Case cases[] = {
      {"true", true},  {"on", true},       {"1", true},      {"t", true},     {"T", true},
      {".true.", true}, {"none", true},    {"10", true},     {"at", true},    {"yes", false},
      {"0", false},    {"off", false},     {"F", false},     {".false.", false}, {"", false},
      {"FALSE", false}, {"THIS_IS_THE_EMPTY_STRING", false},
  };
  cla_init();
  cla_register("-l", "--logical", "a logical", 5, "F");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value));
    cla_set_arguments({"-l", std::string(c.value)});
    // Both start from the opposite of the expected answer, so a getter that leaves its variable
    // alone fails the case.
    bool flag = !c.truth, logical = !c.truth;
    cla_get_flag("-l", flag);
    cla_get_logical("--logical", logical);
    EXPECT_EQ(flag, c.truth);
    EXPECT_EQ(logical, c.truth);
  }

  register_tool_options();
  // Only the last of the three argument lists names the flag; the other two must overwrite the
  // initial true with the default.
  for (const Args& args : {Args{}, Args{"-h", "2"}, Args{"-w", "-c"}}) {
    cla_set_arguments(args);
    bool ccv = true;
    cla_get_flag("-c", ccv);
    // "-w -c": "-c" is the value of "-w", yet it still names the flag.
    EXPECT_EQ(ccv, args.size() == 2 && args[1] == "-c");
  }
  // Presence alone turns a flag on, so "=false" and "=0" after the key do not turn it off.
  for (const Args& args : {Args{"-c"}, Args{"-c=false"}, Args{"--ccv=0"}, Args{"-h", "1", "--ccv"}}) {
    cla_set_arguments(args);
    bool ccv = false;
    cla_get_flag("--ccv", ccv);
    EXPECT_TRUE(ccv);
  }
  cla_set_arguments({});
}

TEST(ClaRetrieval, Numbers) {
  register_tool_options();
  // The tool has no keys of its own for the 8-byte getters, so two are added to read one text
  // through all four getters at once.
  cla_register("-L", "--long", "8-byte", 1, "0");
  cla_register("-D", "--double", "8-byte float", 2, "0");

  // Values every getter reads alike; nullopt: the variable stays as it was.
  struct Case {
    std::string_view value;
    std::optional<std::int32_t> expected;
  };
  // Reading stops at a blank, a comma or a slash: "5 junk" gives 5 and "  -12,3" gives -12. A
  // separator in first place means that no value was given, which is not an error.
  const Case cases[] = {
      {"5", 5},          {"5 junk", 5},      {"  -12,3", -12}, {"+7/", 7},
      {"0", 0},          {",5", std::nullopt}, {"/", std::nullopt}, {",", std::nullopt},
      {"2147483647", 2147483647},
  };
  // Differs from every expected number in the table, so an untouched variable cannot be mistaken
  // for a read one.
  constexpr std::int32_t keep = -77;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value));
    const std::string v(c.value);
    cla_set_arguments({"-h", v, "-L", v, "-w", v, "-D", v});
    std::int32_t i4 = keep;
    std::int64_t i8 = keep;
    float r4 = keep;
    double r8 = keep;
    cla_get_int_i4("-h", i4);
    cla_get_int_i8("-L", i8);
    cla_get_float_r4("-w", r4);
    cla_get_float_r8("-D", r8);
    const std::int32_t e = c.expected.value_or(keep);
    EXPECT_EQ(i4, e);
    EXPECT_EQ(i8, e);
    // The cast matters for 2147483647, which a float can hold only as 2147483648.
    EXPECT_EQ(r4, static_cast<float>(e));
    EXPECT_EQ(r8, static_cast<double>(e));
  }

  // The lowest 64-bit value: its digits without the sign would overflow, so the sign has to be
  // taken into account while converting.
  cla_set_arguments({"--long=-9223372036854775808"});
  std::int64_t i8 = 0;
  cla_get_int_i8("--long", i8);
  EXPECT_EQ(i8, std::numeric_limits<std::int64_t>::min());

  // Floats: the grammar's forms, each rounded once to its own type.
  struct Float {
    std::string_view text;
    float r4;
    double r8;
  };
  // "D" and "d" work as exponent letters like "e". 1.00000001 is closer to 1 than to the next
  // float, and 16777217 is 2^24 + 1, which a float rounds to 16777216, while the doubles keep
  // both.
  const Float floats[] = {
      {"1.5", 1.5f, 1.5},          {".5", 0.5f, 0.5},         {"5.", 5.0f, 5.0},
      {"1e3", 1000.0f, 1000.0},    {"-2.5D-1", -0.25f, -0.25}, {"3d2", 300.0f, 300.0},
      {"0.1", 0.1f, 0.1},          {"1.00000001", 1.0f, 1.00000001},
      {"16777217", 16777216.0f, 16777217.0},
  };
  for (const Float& f : floats) {
    SCOPED_TRACE(std::string(f.text));
    cla_set_arguments({"--wt=" + std::string(f.text), "--double=" + std::string(f.text)});
    float r4 = 0;
    double r8 = 0;
    cla_get_float_r4("--wt", r4);
    cla_get_float_r8("--double", r8);
    EXPECT_EQ(r4, f.r4);
    EXPECT_EQ(r8, f.r8);
  }

  // Absent options take their default texts.
  cla_set_arguments({});
  // Starting from -1, which is neither default, shows that the default texts "0" and "1" were
  // really converted.
  std::int32_t hmax = -1, start = -1;
  float wt = 0;
  cla_get_int_i4("-h", hmax);
  cla_get_int_i4("--start", start);
  cla_get_float_r4("-w", wt);
  EXPECT_EQ(hmax, 0);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(wt, 1.0f);
}

TEST(ClaPositional, FreeArgumentsAndValues) {
  struct Case {
    Args args;
    Args free;
  };
  // A keyed entry that is not a flag takes the next argument with it unless it has "=" or the next
  // one is itself a key. A text that matches no registered key is free, and so is the argument
  // after it: "--hmx", "20" gives two.
  const Case cases[] = {
      {{}, {}},
      {{"a", "-w", "2", "-c", "b"}, {"a", "b"}},
      {{"a", "-w=2", "b"}, {"a", "b"}},
      {{"-c", "a"}, {"a"}},
      {{"-w", "-c", "a"}, {"a"}},          // a key where a value is expected is a key
      {{"-w", "-h", "3", "a"}, {"a"}},
      {{"-w"}, {}},
      {{"-c=1", "a"}, {"a"}},
      {{"-w", "2", "-c", "3"}, {"3"}},     // a flag consumes nothing
      {{"--hmx", "20"}, {"--hmx", "20"}},
      {{"x  ", "-W", "2"}, {"x", "-W", "2"}},
      {{"=-w", "a"}, {"=-w", "a"}},
      {{"", "a"}, {"", "a"}},
  };
  register_tool_options();
  pcla_register("first", "first positional", 3, "D1");
  // For a positional entry the marker is a permitted default meaning that there is no value;
  // get_char then returns the marker text itself.
  pcla_register("second", "second positional", 3, "THIS_IS_THE_EMPTY_STRING");
  pcla_register("third", "a positional flag", 6, "F");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    cla_set_arguments(c.args);
    EXPECT_EQ(cla_free_arguments(), c.free);
    // Positional entries take the free arguments in order of registration, and one without an
    // argument falls back to its default.
    EXPECT_EQ(get_char("first"), c.free.size() >= 1 ? c.free[0] : "D1");
    EXPECT_EQ(get_char("second"), c.free.size() >= 2 ? c.free[1] : "THIS_IS_THE_EMPTY_STRING");
    EXPECT_EQ(cla_key_present("first"), c.free.size() >= 1);
    EXPECT_EQ(cla_key_present("second"), c.free.size() >= 2);
  }

  // No value at all: the typed getters leave the variable alone.
  cla_set_arguments({"only"});
  std::int32_t i4 = 42;
  std::int64_t i8 = 42;
  float r4 = 42;
  double r8 = 42;
  bool flag = true, logical = true;
  cla_get_int_i4("second", i4);
  cla_get_int_i8("second", i8);
  cla_get_float_r4("second", r4);
  cla_get_float_r8("second", r8);
  cla_get_flag("second", flag);
  cla_get_logical("second", logical);
  EXPECT_EQ(i4, 42);
  EXPECT_EQ(i8, 42);
  EXPECT_EQ(r4, 42.0f);
  EXPECT_EQ(r8, 42.0);
  // Unlike the number getters, these two do write: a missing value turns the initial true into
  // false.
  EXPECT_FALSE(flag);
  EXPECT_FALSE(logical);

  // "-h" takes "2", which leaves "17" for "first" and "on" for "second".
  cla_set_arguments({"-h", "2", "17", "on"});
  cla_get_int_i4("first", i4);
  cla_get_flag("second", flag);
  EXPECT_EQ(i4, 17);
  EXPECT_TRUE(flag);
  cla_set_arguments({});
}

TEST(ClaValidate, ReturnsWithoutUsageSwitchFirst) {
  register_tool_options();
  // The usage switch counts only as the whole first argument in its exact spelling: "-h=5" sets a
  // value, "--help" in second place is passed over, and "-hh" and "--Help" are not switches.
  for (const Args& args : {Args{}, Args{"-h=5"}, Args{"-w", "2", "-h", "5"}, Args{"5", "--help"},
                           Args{"-hh"}, Args{"--Help"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    cla_set_arguments(args);
    cla_validate("hartab");  // would end the test program on a usage request
  }
  cla_set_arguments({"-w", "2", "-h", "5"});
  std::int32_t hmax = 0;
  cla_get_int_i4("-h", hmax);
  EXPECT_EQ(hmax, 5);
  cla_set_arguments({});
}

TEST(ClaCommandLine, ProgramNameIsNotAnArgument) {
  register_tool_options();
  // The program name is "-h" on purpose: were it counted as the first argument, cla_validate would
  // end the test program.
  const char* argv[] = {"-h", "-s", "4", "tail"};
  cla_set_command_line(4, argv);
  cla_validate("hartab");
  EXPECT_EQ(get_char("-s"), "4");
  EXPECT_EQ(cla_free_arguments(), Args{"tail"});
  // A count of 1 leaves the program name alone, so "-s" is absent and gives its default "1", not
  // the 4 still in the array.
  cla_set_command_line(1, argv);
  EXPECT_EQ(get_char("-s"), "1");
  cla_set_arguments({});
}

}  // namespace
}  // namespace zan::cla
