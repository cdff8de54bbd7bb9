// Placeholder entry until the terminal back end lands.
#include <cstdio>

int main() {
  std::fputs("corvale: no terminal back end yet\n", stderr);
  return 1;
}
