// hartab-plot's command line: its options declared, validated and read,
// with every check the program makes before it reads any input.  The
// program and the fuzzing harness of the command lines both read it here,
// so that what is checked is what runs.
#pragma once

#include <cstdint>

#include "hartab/plot_options.hpp"

namespace zan::hartab::plot {

struct PlotCommand {
  std::int32_t hmax = 0;  // as given; checked where a fit is made
  float wt = 1.0f;        // 0 or more
  PlotOptions options;
};

// Registers hartab-plot's options on the command line argc, argv (the
// registry is started afresh), answers --help and --version, and reads
// and checks every value; a refusal ends the process with its status and
// message, as the program's would.
PlotCommand read_plot_command(int argc, char** argv);

}  // namespace zan::hartab::plot
