# Cross-builds vemo with one of Debian's cross compilers, and runs what it
# builds (tests included) through qemu-user.  Pick the target by its GNU
# triple:
#
#   cmake -S . -B build/cross-aarch64 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/cross_toolchain.cmake -DVEMO_TARGET=aarch64-linux-gnu
#
# Each Linux target needs g++-<triple> and qemu-user-static; Windows x64
# (x86_64-w64-mingw32) needs g++-mingw-w64-x86-64-posix, and its program
# runs under wine64.  WebAssembly with WASI (wasm32-wasi) needs Debian's
# clang 14 with wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32 and lld, and its programs run under Node
# (cross/wasi-run.mjs).  cross/run builds and checks them all.

# try_compile projects see only the variables named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEMO_TARGET)

# The targets this file knows, with CMake's and qemu-user's names for each
# processor where they differ from the triple's first part.
set(_vemo_linux_targets i686-linux-gnu arm-linux-gnueabihf aarch64-linux-gnu
  powerpc64le-linux-gnu s390x-linux-gnu riscv64-linux-gnu)
if(NOT VEMO_TARGET IN_LIST _vemo_linux_targets AND
   NOT VEMO_TARGET STREQUAL "x86_64-w64-mingw32" AND
   NOT VEMO_TARGET STREQUAL "wasm32-wasi")
  list(JOIN _vemo_linux_targets " " _vemo_known)
  message(FATAL_ERROR
    "Set VEMO_TARGET to one of: ${_vemo_known} x86_64-w64-mingw32 wasm32-wasi")
endif()

if(VEMO_TARGET STREQUAL "wasm32-wasi")
  # CMake 3.25 has no platform module for WASI: ours is in cmake/wasi.
  list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/wasi")
  set(CMAKE_SYSTEM_NAME WASI)
  set(CMAKE_SYSTEM_PROCESSOR wasm32)
  # Clang 14: Debian's wasm32 libc++ and compiler runtime are LLVM 14's.
  find_program(_vemo_clang NAMES clang++-14 clang++ REQUIRED)
  set(CMAKE_CXX_COMPILER "${_vemo_clang}")
  set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
  # Only the target's headers: Debian keeps them beside the host's, in
  # /usr/include/wasm32-wasi, and Clang would search /usr/include after
  # them (so that a header wasi-libc lacks, <spawn.h> say, would come from
  # the host's C library); --sysroot=/usr brings the host's first.  The
  # libraries are found in /usr/lib/wasm32-wasi without help.  No
  # exceptions: neither the C++ library nor the runtime has them here.
  execute_process(COMMAND "${_vemo_clang}" --target=wasm32-wasi -print-resource-dir
                  OUTPUT_VARIABLE _vemo_resources OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  string(JOIN " " CMAKE_CXX_FLAGS_INIT -nostdinc -nostdinc++
    -isystem /usr/include/wasm32-wasi/c++/v1 -isystem "${_vemo_resources}/include"
    -isystem /usr/include/wasm32-wasi -fno-exceptions
    # CMake links with the compile flags too, where Clang calls these unused.
    -Wno-unused-command-line-argument)
  # The launcher runs a module under Node's WASI with the working directory
  # as its only directory.  Only the tests need it (tests/CMakeLists.txt
  # says when it is missing or cannot run them).
  find_program(_vemo_node NAMES node nodejs)
  if(_vemo_node)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        "${_vemo_node};${CMAKE_CURRENT_LIST_DIR}/../cross/wasi-run.mjs"
        CACHE STRING "Runs the target's programs")
  endif()
  # Libraries, headers and packages: none of the host's (searches look
  # only under these roots, which the build never needs); programs
  # (python3, node) are the host's.
  set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  return()
endif()
string(REGEX MATCH "^[^-]+" _vemo_arch "${VEMO_TARGET}")
set(CMAKE_SYSTEM_PROCESSOR ${_vemo_arch})
set(_vemo_qemu ${_vemo_arch})
if(_vemo_arch STREQUAL "i686")
  set(_vemo_qemu i386)
elseif(_vemo_arch STREQUAL "arm")
  set(CMAKE_SYSTEM_PROCESSOR armv7l)
elseif(_vemo_arch STREQUAL "powerpc64le")
  set(CMAKE_SYSTEM_PROCESSOR ppc64le)
  set(_vemo_qemu ppc64le)
elseif(_vemo_arch STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
endif()

if(VEMO_TARGET MATCHES "mingw32$")
  set(CMAKE_SYSTEM_NAME Windows)
  # The POSIX-threads flavour of Debian's MinGW-w64 toolchain.
  set(CMAKE_CXX_COMPILER ${VEMO_TARGET}-g++-posix)
  # Debian's wine64 package keeps its loader out of PATH.
  # Required as qemu is for the Linux targets: without it, CTest would
  # start the .exe files directly.
  find_program(_vemo_wine NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
  # It also ships no preloader, which would take the addresses a Windows
  # program needs before anything else is mapped: in an address space laid
  # out at random, one start in about 5000 fails ("wine: failed to map the
  # shared user data: c0000018"; 8 in 40 000 here, and none in 40 000 under
  # setarch -R, which lays it out the same each time).  Where setarch is
  # there but may not turn the random layout off (a container's seccomp
  # profile refuses that personality), wine runs without it, as it must.
  find_program(_vemo_setarch setarch)
  if(_vemo_setarch)
    execute_process(COMMAND "${_vemo_setarch}" -R "${CMAKE_COMMAND}" -E true
                    RESULT_VARIABLE _vemo_setarch_status OUTPUT_QUIET ERROR_QUIET)
    if(_vemo_setarch_status EQUAL 0)
      set(_vemo_wine "${_vemo_setarch};-R;${_vemo_wine}")
    elseif(NOT DEFINED CACHE{CMAKE_CROSSCOMPILING_EMULATOR})
      message(STATUS "wine runs in an address space laid out at random: "
                     "${_vemo_setarch} -R is refused here (status "
                     "${_vemo_setarch_status}), and about one start in 5000 fails")
    endif()
  endif()
  # Every wine process of the build uses the build's own prefix, its
  # tests, the programs they start and CTest's listing of them alike
  # (tests/wine_prefix.cmake makes it before the tests run), with wine's
  # messages off but for its errors in mapping memory: a program wine
  # could not start then says why.
  find_program(_vemo_env env REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${_vemo_env};WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix;WINEDEBUG=-all,err+virtual;${_vemo_wine}"
      CACHE STRING "Runs the target's programs")
else()
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_CXX_COMPILER ${VEMO_TARGET}-g++)
  # qemu-user finds the target's dynamic loader and libraries in the cross
  # toolchain's own tree.  A full path, so that a test process running
  # under the emulator can start the emulator again for a child.
  find_program(_vemo_qemu_path NAMES qemu-${_vemo_qemu}-static qemu-${_vemo_qemu}
    REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${_vemo_qemu_path};-L;/usr/${VEMO_TARGET}"
      CACHE STRING "Runs the target's programs")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${VEMO_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
