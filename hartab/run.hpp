// The Fourier table tool's driver: options, input, fit, output, exit.
#pragma once

namespace zan::hartab {

// Runs the whole program; ends the process itself.
int run(int argc, char** argv);

}  // namespace zan::hartab
