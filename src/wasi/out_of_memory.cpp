// Linked into vemo for WASI only.  There LLVM's C++ library is built
// without exceptions, and its operator new then returns a null pointer when
// memory runs out instead of throwing std::bad_alloc; and WebAssembly does
// not fault at address 0, so the program would go on to compute in the
// memory there and fail only later, if at all.  A new-handler that aborts
// ends the run at the allocation that failed, by a trap, as the uncaught
// std::bad_alloc ends it elsewhere: before the file is opened, so that an
// earlier vemo.dat stays untouched.

#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void out_of_memory() { std::abort(); }

// Set before main, by the static initialisation of this unit.
const std::new_handler kPrevious = std::set_new_handler(out_of_memory);

}  // namespace
