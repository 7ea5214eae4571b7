# The wine prefix and server that a Windows build's tests run under, as a
# CTest fixture (tests/CMakeLists.txt):
#
#   cmake -DEMULATOR=<the build's emulator> -DMODE=start|stop -P wine_prefix.cmake
#
# EMULATOR is CMAKE_CROSSCOMPILING_EMULATOR, its words joined by |: env with WINEPREFIX (the build's
# own prefix), then setarch -R where it may be used, then wine.  Every wine
# process connects to one wineserver, which holds the prefix.  Debian's ends
# as soon as no wine program runs (it starts it with -p0), between two
# tests: a wine that connects as it ends fails at once ("wine client
# error:0: recvmsg: Connection reset by peer"), and a prefix made lazily by
# the first program is still being written while the next ones start.  So
# `start`, before the tests, waits for any server of the prefix to end (the
# one that made it while CTest listed the tests, say), makes the prefix
# where it has none (wineboot --init, then wineserver -w, which returns
# once its registry is written), starts a server that stays up (-p) and
# one program under it, so that wine's own processes (services.exe and the
# others, which stay up with that server and keep the standard streams of
# the program that started them) hold no test's output; that program
# takes the prefix's debugger away, so that a program that crashes fails.  `stop`, after the
# tests, ends that server and what it runs.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" launcher "${EMULATOR}")
list(GET launcher -1 wine)
get_filename_component(wine_dir "${wine}" DIRECTORY)
# env and its assignments, which name the prefix, go in front of the server.
set(environment "")
list(GET launcher 0 first)
if(first MATCHES "/env$")
  foreach(word IN LISTS launcher)
    if(word STREQUAL first OR word MATCHES "^[A-Za-z_][A-Za-z0-9_]*=")
      list(APPEND environment "${word}")
      if(word MATCHES "^WINEPREFIX=(.*)$")
        set(prefix "${CMAKE_MATCH_1}")
      endif()
    else()
      break()
    endif()
  endforeach()
endif()
if(NOT prefix)
  message(FATAL_ERROR "wine_prefix: the emulator (${EMULATOR}) names no WINEPREFIX")
endif()
set(server ${environment} "${wine_dir}/wineserver")

if(MODE STREQUAL "stop")
  execute_process(COMMAND ${server} -k OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${server} -w)
  message(STATUS "wine: the server of ${prefix} ended")
  return()
elseif(NOT MODE STREQUAL "start")
  message(FATAL_ERROR "wine_prefix: MODE is '${MODE}', not start or stop")
endif()

execute_process(COMMAND ${server} -w)
if(NOT EXISTS "${prefix}/system.reg")
  execute_process(COMMAND ${launcher} wineboot --init RESULT_VARIABLE status
                  OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    string(STRIP "${said}" said)
    message(FATAL_ERROR "wine could not make its prefix ${prefix} (wineboot --init, "
                        "status ${status}): ${said}")
  endif()
  execute_process(COMMAND ${server} -w)
  if(NOT EXISTS "${prefix}/system.reg")
    message(FATAL_ERROR "wine made no prefix in ${prefix}: wineboot --init left no system.reg")
  endif()
endif()
execute_process(COMMAND ${server} -p RESULT_VARIABLE status
                OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wine: no server for ${prefix} (wineserver -p, status ${status})")
endif()
# The first program under that server, whose standard streams wine's own
# processes keep: files, not a test's pipes.  It names the debugger that an
# unhandled exception (a program that faults) goes to: the prefix names
# winedbg, which prints a backtrace and leaves the program's status 0, a
# crash that passes; naming none that can start, the program ends with the
# exception's code instead (status 5 for an access violation, 0xc0000005).
execute_process(COMMAND ${launcher} reg add
                        "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug"
                        /v Debugger /t REG_SZ /d none /f
                RESULT_VARIABLE status INPUT_FILE /dev/null
                OUTPUT_FILE "${prefix}/fixture.log" ERROR_FILE "${prefix}/fixture.log")
if(NOT status EQUAL 0)
  file(READ "${prefix}/fixture.log" said)
  message(FATAL_ERROR "wine could not start a program in ${prefix} (reg add, status "
                      "${status}): ${said}")
endif()
message(STATUS "wine: the prefix ${prefix} made, its registry written, no debugger for a "
               "crash; its server up until the tests end")
