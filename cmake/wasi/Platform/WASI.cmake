# CMake's platform module for WebAssembly with WASI (CMAKE_SYSTEM_NAME
# WASI), which CMake 3.25 does not ship: without one, every check says
# "System is unknown to cmake".  cmake/cross_toolchain.cmake puts this
# directory on the module path.  A WASI program is one static module:
# no shared libraries, no dynamic linking.
set(WASI 1)
set(UNIX 1)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
set(CMAKE_FIND_LIBRARY_PREFIXES lib)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
