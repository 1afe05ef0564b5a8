#include "hartab/run.hpp"

#include "library/base/process.hpp"

namespace zan::hartab {

int run(int, char**) { terminate_process(0); }

}  // namespace zan::hartab
