// The Fourier table tool's driver: options, input, fit, output, exit.
#pragma once

namespace zan::hartab {

// Runs the whole program; ends the process itself.
int run(int argc, char** argv);

// Declares the tool's options, reads and checks them as `run` does, and
// returns; a bad command line ends the process as in `run`.  For the
// harness that feeds the registry arbitrary command lines.
void check_options(int argc, char** argv);

}  // namespace zan::hartab
