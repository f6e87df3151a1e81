// An application that only sees the installed SDK.
#include <cstdio>

int main() {
  std::printf("consumer linked\n");
  return 0;
}
