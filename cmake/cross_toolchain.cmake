# Cross-builds vemo with one of Debian's cross compilers, and runs what it
# builds (tests included) through qemu-user.  Pick the target by its GNU
# triple:
#
#   cmake -S . -B build/cross-aarch64 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/cross_toolchain.cmake -DVEMO_TARGET=aarch64-linux-gnu
#
# Each Linux target needs g++-<triple> and qemu-user-static; Windows x64
# (x86_64-w64-mingw32) needs g++-mingw-w64-x86-64-posix, and its program
# runs under wine64.  cross/run builds and checks them all.

# try_compile projects see only the variables named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEMO_TARGET)

# The targets this file knows, with CMake's and qemu-user's names for each
# processor where they differ from the triple's first part.
set(_vemo_linux_targets i686-linux-gnu arm-linux-gnueabihf aarch64-linux-gnu
  powerpc64le-linux-gnu s390x-linux-gnu riscv64-linux-gnu)
if(NOT VEMO_TARGET IN_LIST _vemo_linux_targets AND
   NOT VEMO_TARGET STREQUAL "x86_64-w64-mingw32")
  list(JOIN _vemo_linux_targets " " _vemo_known)
  message(FATAL_ERROR
    "Set VEMO_TARGET to one of: ${_vemo_known} x86_64-w64-mingw32")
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
  set(CMAKE_CROSSCOMPILING_EMULATOR "${_vemo_wine}" CACHE STRING
      "Runs the target's programs")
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
