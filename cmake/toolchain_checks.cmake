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
# names the log).
function(_vemo_try_probe name ok reason)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "COMPILE;LINK")
  try_compile(links SOURCES "${_vemo_probe}"
    CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
    COMPILE_DEFINITIONS ${arg_COMPILE}
    LINK_OPTIONS ${arg_LINK}
    NO_CACHE OUTPUT_VARIABLE log)
  set(${ok} ${links} PARENT_SCOPE)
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
# - -Wl,-z,noseparate-code: one read-execute segment for the code and the
#   read-only data, in place of a read, a read-execute and a read segment,
#   so that fewer pages are faulted in at start-up (46 page faults down to
#   35).  It gives up a hardening default: read-only data and the headers
#   become executable too, more material for an attacker who could steer
#   the program; vemo reads no input at all.
# A linker that does not know an option may warn and go on (GNU ld does
# with -z), so each is probed with --fatal-warnings where the linker has it.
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
  _vemo_try_probe(fatal_warnings strict reason LINK -static -Wl,--fatal-warnings)
  if(strict)
    _vemo_try_probe(noseparate_code ok reason
      LINK -static -Wl,--fatal-warnings -Wl,-z,noseparate-code)
  else()
    set(ok FALSE)
    set(reason "no -Wl,--fatal-warnings to tell a refusal from a warning: ${reason}")
  endif()
  if(ok)
    list(APPEND link_options -Wl,-z,noseparate-code)
    message(STATUS "vemo: static executable: code and read-only data in one "
                   "segment (-Wl,-z,noseparate-code)")
  else()
    message(STATUS "vemo: static executable: separate code segment, as the "
                   "linker does not take -Wl,-z,noseparate-code (${reason})")
  endif()
  set(${compile} ${compile_options} PARENT_SCOPE)
  set(${link} ${link_options} PARENT_SCOPE)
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
endfunction()
