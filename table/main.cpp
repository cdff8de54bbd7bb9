// corvale-table: what-if tables of the CORVALE steam plant, from the
// simulator's own plant model.
#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "table/study/table_run.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // A closed pipe or a file grown past its size limit is a write error the
  // table reports and stops at, not a signal that ends it without a word
  // (and would leave a chart half written).
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return corvale::run_table(args, std::cout, std::cerr);
}
