# What this toolchain can do, decided by real compiles and links of
# toolchain_probe.cpp with the user's own flags, each decision stated in one
# status line.  A missing necessity stops the configuration with one message.

set(_vemo_probe "${CMAKE_CURRENT_LIST_DIR}/toolchain_probe.cpp")

# Sets `out` to the first diagnostic in the output `log` of a failed probe
# build (a compiler's or linker's error line, not the command lines around
# it, whatever flags they hold), and to where its whole output is kept:
# CMakeFiles/vemo-probe-<name>.log.
function(vemo_probe_failure log name out)
  string(REGEX MATCH
    "[^\n]*(error( [A-Z]+[0-9]+)?:|cannot find|not found|undefined reference)[^\n]*"
    line "${log}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    set(line "no diagnostic recognised")
  endif()
  set(file "${CMAKE_BINARY_DIR}/CMakeFiles/vemo-probe-${name}.log")
  file(WRITE "${file}" "${log}")
  set(${out} "${line}; the whole output is in ${file}" PARENT_SCOPE)
endfunction()

# Compiles and links the probe, with the options after COMPILE and LINK;
# sets `ok` and, on failure, `reason` (see vemo_probe_failure; `name`
# names the log), and the variable after OUTPUT, if given, to the whole
# output.
function(_vemo_try_probe name ok reason)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "OUTPUT" "COMPILE;LINK")
  try_compile(links SOURCES "${_vemo_probe}"
    CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
    COMPILE_DEFINITIONS ${arg_COMPILE}
    LINK_OPTIONS ${arg_LINK}
    NO_CACHE OUTPUT_VARIABLE log)
  set(${ok} ${links} PARENT_SCOPE)
  if(arg_OUTPUT)
    set(${arg_OUTPUT} "${log}" PARENT_SCOPE)
  endif()
  if(NOT links)
    vemo_probe_failure("${log}" ${name} line)
    set(${reason} "${line}" PARENT_SCOPE)
  endif()
endfunction()

# The floor: std::to_chars for double with a precision (C++17 <charconv>).
function(vemo_require_float_to_chars)
  _vemo_try_probe(to_chars ok reason)
  if(NOT ok)
    # .ci/run quotes this message.
    message(FATAL_ERROR
      "vemo needs std::to_chars for double with a precision (C++17 "
      "<charconv>), which this C++ standard library lacks (${reason}). It "
      "comes with libstdc++ from GCC 11, LLVM libc++ 14, Apple's libc++ for "
      "a deployment target of macOS 13.3 or later "
      "(CMAKE_OSX_DEPLOYMENT_TARGET), and Visual Studio 2019 16.4.")
  endif()
  message(STATUS "vemo: floating-point std::to_chars: available")
endfunction()

# Stops configuring, with one message naming the values allowed, unless
# the variable `name` holds one of the words after it, in upper or lower
# case or any mix (as CMake reads ON, On and on alike).  A typo such as
# AUOT would otherwise pass as a true value.
function(vemo_require_one_of name)
  string(TOUPPER "${${name}}" value)
  if(NOT value IN_LIST ARGN)
    list(JOIN ARGN " " allowed)
    # .ci/run quotes this message.
    message(FATAL_ERROR "${name} is '${${name}}', which is none of the "
                        "values it takes: ${allowed} (in any case).")
  endif()
endfunction()

# Sets `out` to the name of the C++ standard library the build uses,
# "libstdc++", "LLVM libc++" (Apple's too) or "MSVC STL", from the macro
# each defines in its headers (a compile of a standard header with the
# user's flags, no link, so that cross builds learn it too), or to
# "unknown"; and states it in one status line.
function(vemo_cxx_library out)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  set(library "unknown")
  foreach(candidate "_LIBCPP_VERSION:LLVM libc++" "__GLIBCXX__:libstdc++"
                    "_MSVC_STL_VERSION:MSVC STL")
    string(REPLACE ":" ";" candidate "${candidate}")
    list(GET candidate 0 macro)
    list(GET candidate 1 name)
    try_compile(defined SOURCE_FROM_CONTENT vemo_cxx_library.cpp
      "#include <cstddef>\n#ifndef ${macro}\n#error not ${name}\n#endif\n"
      CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
      NO_CACHE)
    if(defined)
      set(library "${name}")
      message(STATUS "vemo: C++ standard library: ${name} (${macro})")
      break()
    endif()
  endforeach()
  if(library STREQUAL "unknown")
    message(STATUS "vemo: C++ standard library: none of libstdc++, LLVM "
                   "libc++ and MSVC STL by their macros")
  endif()
  set(${out} "${library}" PARENT_SCOPE)
endfunction()

# Sets `out` to whether the C++ library has std::filesystem, which only the
# tests use (tests/support.hpp has POSIX calls where it does not), from a
# compile and link of a use of it, not from __cpp_lib_filesystem: WASI's
# libc++ defines that macro but is built without the library.  States it in
# one status line.
function(vemo_cxx_filesystem out)
  try_compile(linked SOURCE_FROM_CONTENT vemo_filesystem.cpp [[
    #include <filesystem>
    int main() {
      const std::filesystem::path dir =
          std::filesystem::temp_directory_path() / "vemo-probe";
      std::filesystem::create_directory(dir);
      return std::filesystem::remove_all(dir) == 1 ? 0 : 1;
    }]]
    CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
    NO_CACHE OUTPUT_VARIABLE log)
  if(linked)
    message(STATUS "vemo: the tests' file system: std::filesystem")
  else()
    vemo_probe_failure("${log}" filesystem reason)
    message(STATUS "vemo: the tests' file system: POSIX calls, as this C++ "
                   "library has no std::filesystem (${reason})")
  endif()
  set(${out} ${linked} PARENT_SCOPE)
endfunction()

# In a WASI build, whether the Node that CMAKE_CROSSCOMPILING_EMULATOR
# names can run the tests through cross/wasi-run.mjs (node:wasi, without a
# flag from Node 18.17 on): says which Node and how, or stops configuring
# with the launcher's reason.
function(vemo_check_wasi_launcher)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "The tests of a WASI build run under Node's WASI, and "
                        "no node was found (Debian: nodejs); configure with "
                        "-DBUILD_TESTING=OFF to build the program alone.")
  endif()
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --check
                  OUTPUT_VARIABLE said ERROR_VARIABLE why RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The tests of a WASI build run under Node's WASI "
                        "(${CMAKE_CROSSCOMPILING_EMULATOR}), which cannot: "
                        "${why} (status ${status})")
  endif()
  # Only the launcher's own word counts: a program that exits 0 and says
  # nothing (not node at all) has run no WebAssembly.
  if(NOT said MATCHES "^node v[0-9].*: node:wasi")
    message(FATAL_ERROR "The tests of a WASI build run under Node's WASI "
                        "(${CMAKE_CROSSCOMPILING_EMULATOR}), whose check said "
                        "\"${said}\", not which Node runs them.")
  endif()
  message(STATUS "vemo: WASI launcher: ${said}")
endfunction()

# Sets `out` to whether the vemo executable links statically, from
# VEMO_STATIC (checked to be OFF, AUTO or ON in any case): AUTO links
# statically where a static C++ program links, ON requires it, OFF never
# does.
function(vemo_decide_static_link out)
  string(TOUPPER "${VEMO_STATIC}" mode)
  set(${out} FALSE PARENT_SCOPE)
  if(mode STREQUAL "OFF")
    message(STATUS "vemo: linking dynamically (VEMO_STATIC=OFF)")
    return()
  endif()
  if(MSVC)
    string(CONCAT why "MSVC makes no static executables "
                      "(CMAKE_MSVC_RUNTIME_LIBRARY selects the static C runtime)")
  elseif(VEMO_SANITIZE)
    set(why "the sanitizers need their shared runtime")
  else()
    _vemo_try_probe(static ok reason LINK -static)
    if(ok)
      message(STATUS "vemo: linking statically (VEMO_STATIC=${mode}: a "
                     "static C++ program links here)")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    # .ci/run quotes this reason, in both messages below.
    string(CONCAT why "a static C++ program does not link here (${reason}); "
                      "static linking needs the static C and C++ libraries "
                      "(Fedora, RHEL: glibc-static and libstdc++-static), "
                      "which macOS does not have")
  endif()
  if(mode STREQUAL "ON")
    # .ci/run quotes this message.
    message(FATAL_ERROR "VEMO_STATIC=ON, but ${why}. Configure with "
                        "-DVEMO_STATIC=OFF for a dynamically linked vemo.")
  endif()
  # .ci/run quotes this line.
  message(STATUS "vemo: linking dynamically: ${why}")
endfunction()

# The options that make the static executable lean, each where the
# toolchain takes it, in `compile` and `link` (for the static build alone:
# a dynamic build links as the user's or the distribution's flags say):
# - -ffunction-sections -fdata-sections -Wl,--gc-sections: the linker drops
#   every function and object of the C and C++ libraries that nothing
#   reaches, 2.4 MB down to 1.7 MB, fewer pages to map and touch;
# - the start-up layout (_vemo_startup_layout below).
# The linker's default of a code segment apart from the read-only data and
# the headers stays: with the start-up layout, one segment for all three
# (-Wl,-z,noseparate-code) saves one page fault of 28 and 0.2 to 0.8 % of
# a run's wall time (doc/benchmarks.md), too little to make the read-only
# data executable.
function(vemo_lean_static_options compile link)
  set(compile_options "")
  set(link_options "")
  _vemo_try_probe(gc_sections ok reason
    COMPILE -ffunction-sections -fdata-sections
    LINK -static -Wl,--gc-sections)
  if(ok)
    set(compile_options -ffunction-sections -fdata-sections)
    list(APPEND link_options -Wl,--gc-sections)
    message(STATUS "vemo: static executable: unreached sections dropped "
                   "(-ffunction-sections -fdata-sections -Wl,--gc-sections)")
  else()
    message(STATUS "vemo: static executable: sections kept, as the linker "
                   "does not take -Wl,--gc-sections (${reason})")
  endif()
  _vemo_startup_layout("${link_options}" layout)
  list(APPEND link_options ${layout})
  set(${compile} ${compile_options} PARENT_SCOPE)
  set(${link} ${link_options} PARENT_SCOPE)
endfunction()

# Sets `out` to the link options that put what a run touches of its code
# and data first in their output sections, from the linker script
# cmake/startup_layout.ld, or to nothing; `lean` holds the other link
# options of the static build.  The script lists the input sections one
# run of the release vemo touched (bench/startup_layout made it from a
# trace, and says why and how), by their libraries' and objects' base
# names, so that the link does not depend on where anything lives; a run
# then faults in a few 64 KiB windows of its executable rather than in
# twenty-odd.  It can only move whole input sections, so a stale list
# costs speed, never correctness; but it was made for one toolchain, and
# is used only where it fits:
# - a Linux x86-64 target (what the list names is x86-64 glibc's and
#   libstdc++'s), in the Release configuration (what it names of vemo is
#   what -O3 made);
# - where the user's own flags do not decide the layout: CMAKE_CXX_FLAGS
#   and CMAKE_EXE_LINKER_FLAGS (CXXFLAGS, LDFLAGS) naming a linker
#   (-fuse-ld=, --ld-path=, -B), a linker script (-T, --script) or an
#   ordering of sections (--symbol-ordering-file, --section-ordering-file),
#   and CMAKE_LINKER_TYPE;
# - linked by GNU ld, whose default script it augments (INSERT BEFORE);
#   lld, gold and the others are told apart by the version the probe's
#   link prints (-Wl,-v), and the link must take the script without a
#   warning.
function(_vemo_startup_layout lean out)
  set(${out} "" PARENT_SCOPE)
  set(why "")
  set(script "${PROJECT_SOURCE_DIR}/cmake/startup_layout.ld")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  string(JOIN " " flags "${CMAKE_CXX_FLAGS}" "${CMAKE_CXX_FLAGS_RELEASE}"
    "${CMAKE_EXE_LINKER_FLAGS}" "${CMAKE_EXE_LINKER_FLAGS_RELEASE}")
  string(REGEX MATCH
    "(^| )(-fuse-ld=|--ld-path=|-B|([^ ]*,)?(-T|--script|--default-script|-dT|--symbol-ordering-file|--section-ordering-file))[^ ]*"
    own "${flags}")
  string(STRIP "${own}" own)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8 OR
     NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    string(CONCAT why "it was made for Linux on x86-64, and this target is "
                      "${CMAKE_SYSTEM_NAME} on ${CMAKE_SYSTEM_PROCESSOR}")
    if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
      string(APPEND why " (32-bit)")
    endif()
  elseif(NOT multi_config AND NOT build_type STREQUAL "RELEASE")
    string(CONCAT why "it was made from the Release build, and this build "
                      "type is '${CMAKE_BUILD_TYPE}'")
  elseif(CMAKE_LINKER_TYPE)
    set(why "CMAKE_LINKER_TYPE=${CMAKE_LINKER_TYPE} chooses the linker")
  elseif(own)
    set(why "the build's own flags decide the link (${own})")
  else()
    _vemo_try_probe(startup_layout ok reason OUTPUT log
      LINK -static ${lean} -Wl,--fatal-warnings -Wl,-v "-Wl,-T,${script}")
    string(REGEX MATCH "(GNU ld|GNU gold|LLD|mold|ld64|lld-link)[^\n]*" linker "${log}")
    string(STRIP "${linker}" linker)
    if(NOT linker MATCHES "^GNU ld ")
      if(linker STREQUAL "")
        set(linker "one that does not say which it is")
      endif()
      set(why "it is made for GNU ld, and the linker is ${linker}")
    elseif(NOT ok)
      set(why "GNU ld does not take it (${reason})")
    endif()
  endif()
  if(why)
    message(STATUS "vemo: static executable: sections in the linker's order, "
                   "not cmake/startup_layout.ld's, as ${why}")
    return()
  endif()
  message(STATUS "vemo: static executable: what a run touches of its code and "
                 "data first in their sections (cmake/startup_layout.ld, "
                 "${linker}, Release builds)")
  set(${out} "$<$<CONFIG:Release>:-Wl,-T,${script}>" PARENT_SCOPE)
endfunction()

# The compile and link options of VEMO_SANITIZE, in `compile` and `link`:
# AddressSanitizer and UBSan where the compiler has both, AddressSanitizer
# alone on MSVC.  Stops where the compiler cannot build with them.
function(vemo_sanitizer_options compile link)
  if(MSVC)
    set(compile_options /fsanitize=address)
    set(link_options "")
  else()
    set(compile_options -fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    set(link_options -fsanitize=address,undefined)
  endif()
  list(JOIN compile_options " " shown)
  _vemo_try_probe(sanitizers ok reason COMPILE ${compile_options}
                  LINK ${link_options})
  if(NOT ok)
    message(FATAL_ERROR "VEMO_SANITIZE=ON, but this compiler does not build "
                        "with ${shown} (${reason})")
  endif()
  message(STATUS "vemo: sanitizers: ${shown}")
  set(${compile} ${compile_options} PARENT_SCOPE)
  set(${link} ${link_options} PARENT_SCOPE)
endfunction()

# Warnings on the project's own targets, per compiler: MSVC's and
# clang-cl's /W4, GCC's and Clang's -Wall family.  Errors come from
# CMAKE_COMPILE_WARNING_AS_ERROR, which the CI presets set.
function(vemo_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
      -Wconversion -Wsign-conversion -Wshadow)
  endif()
  # Warnings as errors (CMAKE_COMPILE_WARNING_AS_ERROR) hold for the
  # linker's too, which CMake 3.25 leaves alone.
  if(CMAKE_COMPILE_WARNING_AS_ERROR)
    if(MSVC)
      target_link_options(${target} PRIVATE /WX)
    elseif(APPLE)
      target_link_options(${target} PRIVATE LINKER:-fatal_warnings)
    else()
      target_link_options(${target} PRIVATE LINKER:--fatal-warnings)
    endif()
  endif()
endfunction()
