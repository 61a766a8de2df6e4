// Prints the modes and the output code page of the console it runs in, for the console tests:
// run before and after the program in the same console, it shows what the program left behind.
#include <windows.h>

#include <cstdio>

int main() {
  DWORD input = 0;
  DWORD output = 0;
  const BOOL inputRead = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &input);
  const BOOL outputRead = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &output);
  if (inputRead == 0 || outputRead == 0) {
    std::printf("console modes: none\n");
    return 1;
  }
  std::printf("console modes: input %lu, output %lu, code page %u\n", input, output,
              GetConsoleOutputCP());
  return 0;
}
