#include "hartab/run.hpp"
#include "hartab/tool.hpp"

// Nothing escapes main: a failed allocation the checks could not foresee
// (a limit reached by the small allocations along the way) ends with a
// message and status 1 like every other refusal.
int main(int argc, char** argv) { return zan::hartab::run_guarded(zan::hartab::run, argc, argv); }
