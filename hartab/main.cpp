#include "hartab/run.hpp"

int main(int argc, char** argv) { return zan::hartab::run(argc, argv); }
