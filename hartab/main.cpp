#include <cstdio>
#include <exception>
#include <new>

#include "hartab/run.hpp"
#include "library/base/output.hpp"
#include "library/base/process.hpp"

// Nothing escapes main: a failed allocation the checks could not foresee
// (a limit reached by the small allocations along the way) ends with a
// message and status 1 like every other refusal.
int main(int argc, char** argv) {
  try {
    return zan::hartab::run(argc, argv);
  } catch (const std::bad_alloc&) {
    zan::err_line("hartab: not enough memory");
  } catch (const std::exception& e) {
    zan::err_line(std::string("hartab: ") + e.what());
  }
  zan::terminate_process(1);
}
