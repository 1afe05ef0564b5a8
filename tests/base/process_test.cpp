// The terminate hooks: a report hook takes the report's text instead of
// standard error, and the plain hook still gets the status after the report.
#include "library/base/process.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/support/child.hpp"

namespace {

// Carries what the report hook received out of the library as an exception, so that a test can
// inspect it.
struct Ended {
  int status;
  std::string report;
};

[[noreturn]] void throw_report(int status, const std::string& report) { throw Ended{status, report}; }

constexpr std::size_t kTooMuch = std::numeric_limits<std::size_t>::max();

// Standard error without AddressSanitizer's own note of the refused
// allocation (a line "==pid==WARNING: AddressSanitizer failed to ...").
std::string without_sanitizer_notes(const std::string& err) {
  std::string kept;
  std::size_t b = 0;
  while (b < err.size()) {
    std::size_t e = err.find('\n', b);
    // Moves e just past the newline, so a line is kept with its ending; a last line without one
    // runs to the end of the text.
    e = e == std::string::npos ? err.size() : e + 1;
    const std::string line = err.substr(b, e - b);
    // Both marks are required, so other text that merely mentions the sanitizer stays.
    if (!(line.rfind("==", 0) == 0 && line.find("AddressSanitizer") != std::string::npos)) kept += line;
    b = e;
  }
  return kept;
}

TEST(TerminateHook, ReportHookTakesTheReportAndWritesNothing) {
  const auto r = zan::test::run_in_child([] {
    zan::set_program_name("prog");
    zan::set_terminate_hook(throw_report);
    // The exit status tells the outcomes apart: 0 for the expected report, 2 for a wrong one, 3 if
    // obtain_memory returned.
    try {
      (void)zan::obtain_memory(kTooMuch, 4);
    } catch (const Ended& e) {
      const std::string want = "prog: could not obtain " + std::to_string(kTooMuch) + " bytes of memory";
      ::_exit(e.status == 4 && e.report == want ? 0 : 2);
    }
    ::_exit(3);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(without_sanitizer_notes(r.err), "");
  EXPECT_EQ(r.out, "");
}

TEST(TerminateHook, BareEndGivesTheSettledStatusAndNoText) {
  const auto r = zan::test::run_in_child([] {
    zan::set_terminate_hook(throw_report);
    try {
      zan::terminate_process(7);
    } catch (const Ended& e) {
      ::_exit(e.status == 7 && e.report.empty() ? 0 : 2);
    }
  });
  EXPECT_EQ(r.status, 0);
}

TEST(TerminateHook, PlainHookSeesTheReportWrittenFirst) {
  const auto r = zan::test::run_in_child([] {
    zan::set_program_name("prog");
    zan::set_terminate_hook(throw_report);
    // Taking only a status, this lambda selects the plain hook; 4 + 10 = 14 shows that it ran
    // instead of throw_report.
    zan::set_terminate_hook([](int status) { ::_exit(status + 10); });
    (void)zan::obtain_memory(kTooMuch, 4);
  });
  EXPECT_EQ(r.status, 14);
  // On standard error the report ends in a newline, which the text handed to a report hook lacks.
  EXPECT_EQ(without_sanitizer_notes(r.err),
            "prog: could not obtain " + std::to_string(kTooMuch) + " bytes of memory\n");
}

TEST(TerminateHook, NullRemovesBoth) {
  const auto r = zan::test::run_in_child([] {
    zan::set_terminate_hook(throw_report);
    zan::set_terminate_hook(nullptr);
    // Status 5 shows that the hook is gone: throw_report would have left by an exception.
    zan::terminate_process(5);
  });
  EXPECT_EQ(r.status, 5);
}

}  // namespace
