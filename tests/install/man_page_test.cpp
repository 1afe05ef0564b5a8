// Each program's man page against the program itself: every key, long key
// and default of its usage text, and its exit statuses, where groff can
// read it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child.hpp"
#include "tests/support/files.hpp"

namespace {

struct Program {
  std::string name;
  std::string path;
  std::vector<int> statuses;  // every exit status the program has
  bool registry = true;       // its options come from the registry (--help)
};

// The programs of this build; one not built is not checked.
std::vector<Program> programs() {
  std::vector<Program> v = {{"hartab", ZAN_HARTAB_PATH, {0, 1, 3, 5, 6}},
                            {"hartab-scan", ZAN_HARTAB_SCAN_PATH, {0, 1, 3, 5, 6}}};
#ifdef ZAN_HARTAB_PLOT_PATH
  v.push_back({"hartab-plot", ZAN_HARTAB_PLOT_PATH, {0, 1, 5, 6}});
#endif
#ifdef ZAN_HARTAB_JOIN_PATH
  v.push_back({"hartab-join", ZAN_HARTAB_JOIN_PATH, {}, false});
#endif
  return v;
}

struct Entry {
  std::string key, longkey, default_value;
  bool flag = true;
};

// The entry lines of a usage text: " -h   --hmax:    description  {0}".
std::vector<Entry> usage_entries(const std::string& usage) {
  std::vector<Entry> v;
  std::size_t b = usage.find("Options and flags {default values}:\n");
  const std::size_t end = usage.find("\n  \n", b);
  if (b == std::string::npos || end == std::string::npos) return v;
  for (b = usage.find('\n', b) + 1; b < end;) {
    const std::size_t e = usage.find('\n', b);
    const std::string line = usage.substr(b, e - b);
    b = e + 1;
    const std::size_t key_end = line.find(' ', 1);
    const std::size_t colon = line.find(":    ");
    if (line.size() < 2 || line[1] != '-' || key_end == std::string::npos || colon == std::string::npos)
      continue;
    Entry x;
    x.key = line.substr(1, key_end - 1);
    x.longkey =
        line.substr(line.find_first_not_of(' ', key_end), colon - line.find_first_not_of(' ', key_end));
    if (line.back() == '}') {
      const std::size_t open = line.rfind("  {");
      x.flag = false;
      x.default_value = line.substr(open + 3, line.size() - open - 4);
    }
    v.push_back(x);
  }
  return v;
}

// The page's source as text: "\-" as "-", font changes and "\&" dropped.
std::string plain(const std::string& roff) {
  std::string s;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] == '\\' && i + 1 < roff.size()) {
      const char c = roff[i + 1];
      if (c == '-') {
        s += '-';
        ++i;
        continue;
      }
      if (c == 'f' && i + 2 < roff.size()) {
        i += 2;
        continue;
      }
      if (c == '&') {
        ++i;
        continue;
      }
    }
    s += roff[i];
  }
  return s;
}

// Whether `word` stands in `line` as an option of its own ("-p" is not in
// "--png").
bool names_option(const std::string& line, const std::string& word) {
  auto part = [](char c) { return c == '-' || std::isalnum(static_cast<unsigned char>(c)); };
  for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !part(line[at - 1])) && (end == line.size() || !part(line[end]))) return true;
  }
  return false;
}

// The tagged paragraph (.TP, its tag line, its text up to the next .TP, .PP
// or .SH) whose tag line names both keys; "" when there is none.
std::string option_paragraph(const std::string& page, const Entry& x) {
  for (std::size_t b = page.find(".TP\n"); b != std::string::npos; b = page.find(".TP\n", b + 1)) {
    const std::size_t tag = b + 4;
    const std::string line = page.substr(tag, page.find('\n', tag) - tag);
    if (!names_option(line, x.key) || !names_option(line, x.longkey)) continue;
    std::size_t e = page.size();
    for (const char* next : {"\n.TP", "\n.PP", "\n.SH"}) e = std::min(e, page.find(next, tag));
    return page.substr(b, e - b);
  }
  return "";
}

std::string section(const std::string& page, const std::string& name) {
  const std::size_t b = page.find("\n.SH " + name + "\n");
  if (b == std::string::npos) return "";
  return page.substr(b, page.find("\n.SH ", b + 1) - b);
}

std::string find_in_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "";
  for (std::size_t b = 0; b <= p.size();) {
    std::size_t e = p.find(':', b);
    if (e == std::string::npos) e = p.size();
    const std::string candidate = p.substr(b, e - b) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    b = e + 1;
  }
  return "";
}

TEST(ManPage, ListsEveryOptionDefaultAndExitStatus) {
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    const std::string roff = zan::test::file_bytes(zan::test::source_path("man/" + p.name + ".1"));
    ASSERT_FALSE(roff.empty()) << "no man page man/" << p.name << ".1";
    const std::string page = plain(roff);
    const std::string exits = section(page, "EXIT STATUS");
    ASSERT_FALSE(exits.empty()) << "no EXIT STATUS section";
    for (int status : p.statuses)
      EXPECT_NE(exits.find("\n.B " + std::to_string(status) + "\n"), std::string::npos) << status;
    if (!p.registry) continue;
    const auto usage = zan::test::run_program(p.path, {"--help"});
    ASSERT_EQ(usage.status, 0);
    const std::vector<Entry> entries = usage_entries(usage.out);
    ASSERT_GE(entries.size(), 2u) << usage.out;
    for (const Entry& x : entries) {
      SCOPED_TRACE(x.longkey);
      const std::string para = option_paragraph(page, x);
      ASSERT_FALSE(para.empty()) << "no .TP paragraph tagged with " << x.key << " and " << x.longkey;
      // The default where the usage text shows one: "Default: 1.0".
      if (!x.flag && !x.default_value.empty()) {
        const bool said =
            para.find("default") != std::string::npos || para.find("Default") != std::string::npos;
        EXPECT_TRUE(said && names_option(para, x.default_value)) << para;
      }
    }
    // Every tagged option of the page is one the program has.
    for (std::size_t at = page.find(".TP\n-"); at != std::string::npos; at = page.find(".TP\n-", at + 1)) {
      const std::string key = page.substr(at + 4, page.find_first_of(", \n", at + 4) - at - 4);
      bool known = false;
      for (const Entry& x : entries) known = known || x.key == key;
      EXPECT_TRUE(known) << "the page lists " << key << ", which the program has not";
    }
  }
}

TEST(ManPage, GroffReadsEveryPageWithoutAWarning) {
  const std::string groff = find_in_path("groff");
  if (groff.empty()) GTEST_SKIP() << "groff is not installed";
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    const auto r =
        zan::test::run_program(groff, {"-man", "-ww", "-z", zan::test::source_path("man/" + p.name + ".1")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
