// A program that ends as its argument says, for a check that an emulator
// lets each ending through: with no argument it exits 0; `status` exits
// with status 1; `abort` calls std::abort(); `fault` stores where no
// memory is (at the top of a 32-bit address space, above a WebAssembly
// module's memory, in a 32-bit Linux process's kernel half and unmapped in
// a 64-bit one).
#include <cstdint>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    return 0;
  }
  if (std::strcmp(argv[1], "status") == 0) {
    return 1;
  }
  if (std::strcmp(argv[1], "abort") == 0) {
    std::abort();
  }
  if (std::strcmp(argv[1], "fault") == 0) {
    // The pointer's bits copied in from a volatile: the compiler may not
    // assume where it points.
    volatile std::uintptr_t address = 0xFFFFFFF0U;
    const std::uintptr_t bits = address;
    volatile int* nowhere = nullptr;
    std::memcpy(&nowhere, &bits, sizeof nowhere);
    *nowhere = 1;
  }
  return 2;
}
