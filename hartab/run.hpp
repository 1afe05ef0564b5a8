// The Fourier table tool's driver: options, input, fit, output, exit.
#pragma once

#include <cstdint>

namespace zan::hartab {

// The tool's options as read.
struct HartabOptions {
  std::int32_t hmax = 0;
  float wt = 1.0f;
  std::int32_t start = 1;
  std::int32_t count = 0;  // 0: leave out every sample from start on
  bool ccv = false;
};

// Runs the whole program; ends the process itself.
int run(int argc, char** argv);

// Declares the tool's options, reads and checks them as `run` does, and
// returns them; a bad command line ends the process as in `run`.  For the
// harness that feeds the registry arbitrary command lines.
HartabOptions check_options(int argc, char** argv);

}  // namespace zan::hartab
