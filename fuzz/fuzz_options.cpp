// Command lines built from the bytes (arguments separated by zero bytes)
// through the registry with hartab's own declarations, so that every option
// the tool declares is fuzzed.  A command line either passes or ends with
// the usage text (0), a refused value (1) or a registry error (6); the tool
// never asks the registry for an option it did not declare (5).
#include <vector>

#include "fuzz/harness.hpp"
#include "hartab/run.hpp"

namespace {

using zan::fuzz::check;

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  std::vector<std::string> args = zan::fuzz::split(zan::fuzz::as_text(data, size), '\0');
  if (args.size() > 64) args.resize(64);
  std::vector<char*> argv;
  std::string name = "hartab";
  argv.push_back(name.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  try {
    zan::hartab::check_options(static_cast<int>(argv.size() - 1), argv.data());
  } catch (const zan::fuzz::ProcessEnded& e) {
    check(e.status == 0 || e.status == 1 || e.status == 6, "unexpected status of a command-line report");
  }
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(options, one_input)
