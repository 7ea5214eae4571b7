# GoogleTest for the tests, as the targets GTest::gtest and GTest::gtest_main:
# the installed one where it links with this toolchain; else built here from
# its sources, in a cross build (the installed libraries are the host's) or
# with another C++ standard library than theirs (LLVM libc++, say, where they
# were built against libstdc++).  Debian's and Ubuntu's googletest package,
# which libgtest-dev pulls in, ships the sources of the installed version in
# /usr/src/googletest.

set(VEMO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built for the tests where the installed GoogleTest does not fit")

# The C++ standard library the build uses, which the tests' build states,
# and which cmake/gtest_probe names where the installed GoogleTest does not
# fit it.
vemo_cxx_library(vemo_cxx_library)

function(vemo_find_googletest)
  # Whether the installed one fits is probed in a directory of its own
  # (cmake/gtest_probe), so that the targets it imports stay there where
  # it does not, and ours can take their names.
  add_subdirectory("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gtest_probe"
                   "${PROJECT_BINARY_DIR}/gtest_probe")
  get_property(why GLOBAL PROPERTY vemo_gtest_unfit)
  if(why STREQUAL "")
    find_package(GTest CONFIG REQUIRED)
    message(STATUS "vemo: GoogleTest: the installed one (${GTest_DIR})")
  elseif(EXISTS "${VEMO_GTEST_SOURCE_DIR}/googletest/src/gtest-all.cc")
    # Its two libraries from their sources, in C++ alone.  (Not through its
    # own CMake project, which enables C as well: that would ask the libc++
    # route for a C compiler taking -stdlib=libc++ in LDFLAGS, which GCC's
    # does not, and every cross build for a C cross compiler.)  Not our
    # code: none of our warnings, nor its own made errors.
    set(root "${VEMO_GTEST_SOURCE_DIR}/googletest")
    add_library(vemo_gtest STATIC "${root}/src/gtest-all.cc")
    target_include_directories(vemo_gtest SYSTEM PUBLIC "${root}/include")
    target_include_directories(vemo_gtest PRIVATE "${root}")
    target_compile_features(vemo_gtest PUBLIC cxx_std_17)
    if(WASI)
      # No threads (GoogleTest sees none and runs without), and no dup,
      # dup2 or mkstemp, with which it would capture the standard streams:
      # that off, in every unit that includes its headers.
      target_compile_definitions(vemo_gtest PUBLIC GTEST_HAS_STREAM_REDIRECTION=0)
    else()
      find_package(Threads REQUIRED)
      target_link_libraries(vemo_gtest PUBLIC Threads::Threads)
    endif()
    add_library(vemo_gtest_main STATIC "${root}/src/gtest_main.cc")
    target_link_libraries(vemo_gtest_main PUBLIC vemo_gtest)
    set_target_properties(vemo_gtest vemo_gtest_main PROPERTIES
                          COMPILE_WARNING_AS_ERROR OFF)
    if(NOT MSVC)
      # Compiled for a quick build, not a quick run (gtest-all.cc takes half
      # the time of -O3 with each cross compiler): the tests do not time
      # GoogleTest.  -Og, not -O0, keeps __OPTIMIZE__ defined, which a
      # distribution's _FORTIFY_SOURCE wants.  Given after the build type's
      # flags and the user's, it is the level that holds.
      target_compile_options(vemo_gtest PRIVATE -Og)
      target_compile_options(vemo_gtest_main PRIVATE -Og)
    endif()
    # The names the installed GoogleTest's targets have.
    add_library(GTest::gtest ALIAS vemo_gtest)
    add_library(GTest::gtest_main ALIAS vemo_gtest_main)
    # .ci/run quotes this line.
    message(STATUS "vemo: GoogleTest: built from ${VEMO_GTEST_SOURCE_DIR}, "
                   "as ${why}")
  else()
    # .ci/run quotes this message.
    message(FATAL_ERROR
      "The tests need GoogleTest, but ${why}, and its sources are not in "
      "VEMO_GTEST_SOURCE_DIR (${VEMO_GTEST_SOURCE_DIR}). On Debian or Ubuntu "
      "install libgtest-dev, which brings both (Fedora: gtest-devel, macOS: "
      "brew install googletest), or set VEMO_GTEST_SOURCE_DIR to GoogleTest's "
      "sources, or configure with -DBUILD_TESTING=OFF to build the program "
      "alone.")
  endif()
endfunction()
vemo_find_googletest()
