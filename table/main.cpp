// corvale-table: what-if tables of the CORVALE steam plant, from the
// simulator's own plant model.
#include <iostream>
#include <string_view>
#include <vector>

#include "table/table_run.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return corvale::run_table(args, std::cout, std::cerr);
}
