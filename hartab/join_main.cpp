// hartab-join: the parts of a split cross-validation (hartab --ccv --start
// S --count C), given as files, joined into what one run writes; the checks
// are join_parts (hartab/join.hpp).

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "hartab/input.hpp"
#include "hartab/join.hpp"
#include "hartab/tool.hpp"
#include "library/base/escape.hpp"
#include "library/base/numread.hpp"
#include "library/base/output.hpp"
#include "library/base/process.hpp"


namespace {

using namespace zan;
using namespace zan::hartab;

constexpr std::string_view kProgram = "hartab-join";

constexpr std::string_view kUsage[] = {
    "usage: hartab-join [--start S0] [--] PART...",
    "Joins the parts of a split cross-validation, each written by",
    "hartab --ccv --start S --count C, into what one run (hartab --ccv, or",
    "hartab --ccv --start S0) writes, on standard output.  The parts come in",
    "any order; nothing is written unless they make up exactly that run.",
    "  --start S0     the joined run starts at sample S0 (default 1)",
    "  -V, --version  print the version and end",
    "  --help         print this text and end",
    "  --             every argument after it is a part",
    "Every other argument is a part's file name, one beginning with \"-\" too.",
};

// A part's text, read whole.  It is not mapped: a part truncated by
// another process while the join reads it would end the join with SIGBUS
// instead of a refusal naming the part.
class PartFile {
 public:
  // "" when the file was read, else the reason.
  std::string open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    std::string why;
    if (!read_all(fd, text_)) why = std::strerror(errno);
    ::close(fd);
    return why;
  }
  std::string_view text() const { return text_; }

 private:
  std::string text_;
};

int run_join(int argc, char** argv) {
  start_program(kProgram);
  std::vector<std::string> names;
  std::int64_t start = 1;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (options) {
      if (a == "--") {
        options = false;
        continue;
      }
      if (a == "--help") {
        for (std::string_view l : kUsage) out().line(l);
        terminate_process(0);
      }
      if (a == "--version" || a == "-V") {
        out().line(version_line(kProgram));
        terminate_process(0);
      }
      if (a == "--start" || a.starts_with("--start=")) {
        std::string_view value;
        if (a == "--start") {
          if (i + 1 >= argc) refuse("--start needs a sample number");
          value = argv[++i];
        } else {
          value = a.substr(8);
        }
        const auto s = parse_number<std::int64_t>(value);
        if (!s || *s < 1) {
          refuse("--start needs a sample number 1 or more, not \"" + escape_text(value) + "\"");
        }
        start = *s;
        continue;
      }
    }
    names.emplace_back(a);
  }
  if (names.empty()) refuse("no part given (see hartab-join --help)");

  std::vector<PartFile> files(names.size());
  std::vector<JoinPart> parts;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (auto why = files[i].open(names[i]); !why.empty()) {
      refuse(escape_text(names[i]) + ": cannot be read: " + why);
    }
    parts.push_back({names[i], files[i].text()});
  }
  const JoinResult r = join_parts(parts, start);
  if (!r.joined) refuse(r.refusal);
  Output& o = out();
  put_joined(*r.joined, [&o](std::string_view piece) { o.put(piece); });
  terminate_process(0);
}

}  // namespace

int main(int argc, char** argv) { return run_guarded(run_join, argc, argv); }
