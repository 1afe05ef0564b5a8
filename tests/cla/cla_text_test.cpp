// The usage text, the registry listing and the free-form lines, byte for
// byte (written in a child so that standard output can be captured).
#include "cla/cla.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/cla/tool_options.hpp"
#include "tests/support/child.hpp"

namespace zan::cla {
namespace {

using test::register_tool_options;

// Every line gets its newline, the last one included, so two results can be joined with + and
// still have their line ends right.
std::string lines(std::initializer_list<std::string_view> ls) {
  std::string s;
  for (std::string_view l : ls) {
    s += l;
    s += '\n';
  }
  return s;
}

// The long key stands right-aligned in 24 columns after the short key and one blank: "--hmax" has
// 6 characters and gets 18 more blanks. The flag "-c" has no braces because defaults are not shown
// for flags in this text.
const std::string tool_usage = lines({
    " General usage:",
    "   hartab [--key] [value] | [--key]=[value] | -[flag] arg1 arg2 ...",
    "  ",
    " Options and flags {default values}:",
    " -h                   --hmax:    maximal Fourier coefficient index  {0}",
    " -w                     --wt:    weight for Maximum Entropy restraint  {1.0}",
    " -c                    --ccv:    complete cross-validate the result",
    " -s                  --start:    example to start with (useful for restarts  {1}",
    "  ",
    " Positional arguments:",
    " None",
    "  ",
    " Also, -?, -h, -H, -help, --help, and --usage are recognized.",
    "  ",
});

// Opens with the same heading as the usage text, but the lines after it are fixed and name no
// program. The entries of the registry follow directly.
const std::string listing_head = lines({
    " General usage:",
    "   command -[key] [value] --[longkey] ARG1",
    "   The key/value pairs must be matched if they appear.",
    "   Key/value pairs and flags may be in any order.",
    "  ",
    " The following command line arguments and switches are expected:",
});

// The usage text ends with these same three lines; the blank-looking ones hold two blanks and are
// not empty.
const std::string listing_tail = lines({
    "  ",
    " Also, -?, -h, -H, -help, --help, and --usage are recognized.",
    "  ",
});

// Checks all three results of the child, so a right text followed by a failure, or by a stray line
// on standard error, is still caught.
void expect_output(const test::ChildResult& r, const std::string& out) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, "");
}

TEST(ClaUsage, ToolUsageText) {
  expect_output(test::run_in_child([] {
                  register_tool_options();
                  cla_help("hartab");
                }),
                tool_usage);
}

TEST(ClaUsage, ProgramNameUntrimmedLongKeyCutPositionalsListed) {
  // The usage text lists a positional entry by key and description only; neither its default
  // "in.txt" nor its kind appears. Its key is not aligned in a column either.
  const std::string expected = lines({
      " General usage:",
      "   prog   [--key] [value] | [--key]=[value] | -[flag] arg1 arg2 ...",
      "  ",
      " Options and flags {default values}:",
      " -a abcdefghijklmnopqrstuvwx:    long key cut  {x y}",
      " -b                      --b:    odd kind  {}",
      " -   --leading-key-is-short:    blank trailing  {d}",
      "  ",
      " Positional arguments:",
      " input: the file to read",
      " mode: a flag",
      "  ",
      " Also, -?, -h, -H, -help, --help, and --usage are recognized.",
      "  ",
  });
  expect_output(test::run_in_child([] {
                  cla_init();
                  // The long key has 26 letters and the column 24, so "y" and "z" are lost. The
                  // blanks at the end of the description and the default are dropped, which gives
                  // "{x y}".
                  cla_register("-a", "abcdefghijklmnopqrstuvwxyz", "long key cut   ", 3, "x y  ");
                  // Kind 9 has no name, but the usage text treats it like any kind other than flag
                  // and prints braces, here around an empty default.
                  cla_register("-b", "--b", "odd kind", 9, "");
                  // The blank in the key is not printed, so this line comes out one column shorter
                  // than its neighbours.
                  cla_register("- ", "--leading-key-is-short", "blank trailing", 4, "d");
                  pcla_register("input", "the file to read", 3, "in.txt");
                  pcla_register("mode", "a flag", 6, "F");
                  // The name's two trailing blanks are kept, which makes three with the separator
                  // before "[--key]".
                  cla_help("prog  ");
                }),
                expected);

  // With nothing registered both sections say "None", and the headings and the closing lines stay.
  // The name is a single letter, so the line after it has just one separating blank.
  const std::string empty = lines({
      " General usage:",
      "   x [--key] [value] | [--key]=[value] | -[flag] arg1 arg2 ...",
      "  ",
      " Options and flags {default values}:",
      " None",
      "  ",
      " Positional arguments:",
      " None",
      "  ",
      " Also, -?, -h, -H, -help, --help, and --usage are recognized.",
      "  ",
  });
  expect_output(test::run_in_child([] {
                  // The registry is initialised and left empty, which no other usage case covers.
                  cla_init();
                  cla_help("x");
                }),
                empty);
}

TEST(ClaListing, ToolListing) {
  // Entries come in order of registration, five lines each. Unlike the usage text, the listing
  // gives the kind by name and prints the default of a flag as well.
  const std::string expected = listing_head + lines({
                                                  "          key: -h",
                                                  "      longkey: --hmax",
                                                  "  description: maximal Fourier coefficient index",
                                                  "         kind: integer",
                                                  "      default: 0",
                                                  "          key: -w",
                                                  "      longkey: --wt",
                                                  "  description: weight for Maximum Entropy restraint",
                                                  "         kind: float",
                                                  "      default: 1.0",
                                                  "          key: -c",
                                                  "      longkey: --ccv",
                                                  "  description: complete cross-validate the result",
                                                  "         kind: flag",
                                                  "      default: .false.",
                                                  "          key: -s",
                                                  "      longkey: --start",
                                                  "  description: example to start with (useful for restarts",
                                                  "         kind: integer",
                                                  "      default: 1",
                                                  " The following positional (non-keyword) arguments are expected",
                                              }) +
                               listing_tail;
  expect_output(test::run_in_child([] {
                  register_tool_options();
                  // Neither argument may leave a trace: a keyed entry shows its default and not
                  // the given 3, and "stray" has no positional entry to be reported under.
                  cla_set_arguments({"-h", "3", "stray"});
                  cla_show();
                }),
                expected);
}

// More positional entries than keyed ones, every kind name, and presence
// reports that follow the free-argument walk.
TEST(ClaListing, KindNamesAndPresenceReports) {
  // A positional entry gets a presence line, and a value line only if it is present and not a
  // flag. So "second" shows T without a value, and the last three show F without one.
  const std::string expected = listing_head + lines({
                                                  "          key: -w",
                                                  "      longkey: --wt",
                                                  "  description: weight",
                                                  "         kind: float",
                                                  "      default: 1.0",
                                                  "          key: -c",
                                                  "      longkey: --ccv",
                                                  "  description: flag",
                                                  "         kind: flag",
                                                  "      default: F",
                                                  "          key: -z",
                                                  "      longkey: ",
                                                  "  description: ",
                                                  "         kind: unknown",
                                                  "      default: ",
                                                  " The following positional (non-keyword) arguments are expected",
                                                  "          key: first",
                                                  "  description: integer",
                                                  "         kind: integer",
                                                  "      default: 1",
                                                  "     present?: T",
                                                  "        value: a",
                                                  "          key: second",
                                                  "  description: switch",
                                                  "         kind: flag",
                                                  "      default: F",
                                                  "     present?: T",
                                                  "          key: third",
                                                  "  description: text",
                                                  "         kind: character",
                                                  "      default: THIS_IS_THE_EMPTY_STRING",
                                                  "     present?: T",
                                                  "        value:  lead",
                                                  "          key: fourth",
                                                  "  description: x",
                                                  "         kind: xcharacter",
                                                  "      default: ",
                                                  "     present?: F",
                                                  "          key: fifth",
                                                  "  description: y",
                                                  "         kind: logical",
                                                  "      default: ",
                                                  "     present?: F",
                                                  "          key: sixth",
                                                  "  description: z",
                                                  "         kind: unknown",
                                                  "      default: ",
                                                  "     present?: F",
                                              }) +
                               listing_tail;
  expect_output(test::run_in_child([] {
                  cla_init();
                  cla_register("-w", "--wt", "weight", 2, "1.0");
                  cla_register("-c", "--ccv", "flag", 6, "F");
                  // Kind 0 lies below the named kinds and kind 7, used for "sixth", above them;
                  // both are listed as "unknown". Empty texts leave their label with one blank
                  // after it.
                  cla_register("-z", "", "", 0, "");
                  pcla_register("first", "integer", 1, "1");
                  pcla_register("second", "switch", 6, "F");
                  // The no-value marker is printed here like any other default text.
                  pcla_register("third", "text", 3, "THIS_IS_THE_EMPTY_STRING");
                  // Three arguments are free and six positional entries exist, so from this one on
                  // the entries are absent.
                  pcla_register("fourth", "x", 4, "");
                  pcla_register("fifth", "y", 5, "");
                  pcla_register("sixth", "z", 7, "");
                  // "-w" consumes "2", the flag "-c" consumes nothing, and "--wt=3" carries its
                  // own value, so the free arguments are "a", "b" and " lead". The last keeps its
                  // leading blank and loses the trailing ones, hence two blanks after "value:".
                  cla_set_arguments({"a", "-w", "2", "-c", "b", "--wt=3", " lead  "});
                  cla_show();
                }),
                expected);
}

TEST(ClaMessage, OneBlankThenTheTextAtFullLength) {
  // The text is written as passed, trailing blanks included, unlike the fields of the registry. An
  // empty text still gives a line, holding just the leading blank.
  expect_output(test::run_in_child([] {
                  cla_message("text  ");
                  cla_message("");
                }),
                " text  \n \n");
  // The two calls write to different streams: the message goes to standard output and the fatal
  // text to standard error, with the same leading blank.
  const test::ChildResult r = test::run_in_child([] {
    cla_message("before");
    // Ends the process with status 6. The line written before it must still reach standard output,
    // so buffered text may not be lost on this way out.
    cla_fatal("why  ");
  });
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.out, " before\n");
  EXPECT_EQ(r.err, " why  \n");
}

}  // namespace
}  // namespace zan::cla
