# Links vemo for WASI once more, as OUTPUT, with too little memory for its
# first allocation (the profile's, 816 bytes): its linear memory capped
# (wasm-ld's --max-memory) at the pages that its data and stack take, and
# its stack made larger by what would be left free of the last page, but
# 512 bytes.  Those are for the arguments, which the C library copies to
# the heap before main (without room for them it exits with status 70,
# EX_SOFTWARE): run it with a short name, such as ./vemo.wasm.
# cmake -P, from tests/CMakeLists.txt, with CXX (the compiler), TARGET (its
# --target), INPUTS (vemo's objects and libraries) and OUTPUT.
#
# How much memory the module needs is what wasm-ld says when a trial link
# is given too little (one page); the stack, which comes after the data,
# ends where the heap begins, so each byte added to it is one less for the
# heap.  A run then fails its first allocation: operator new, with no
# exceptions to throw, aborts, which traps.
set(page 65536)
set(stack 65536) # wasm-ld's default stack size
set(link "${CXX}" --target=${TARGET} -static ${INPUTS})
execute_process(COMMAND ${link} -Wl,--initial-memory=${page} -o "${OUTPUT}"
                ERROR_VARIABLE said RESULT_VARIABLE status)
string(REGEX MATCH "initial memory too small, ([0-9]+) bytes needed" found "${said}")
if(status EQUAL 0 OR NOT found)
  message(FATAL_ERROR "wasm-ld did not say how much memory ${OUTPUT} needs "
                      "beyond one page: ${said}")
endif()
set(needed ${CMAKE_MATCH_1})
math(EXPR memory "(${needed} + ${page} - 1) / ${page} * ${page}")
math(EXPR grown "${stack} + (${memory} - ${needed} - 512) / 16 * 16")
if(grown LESS stack)
  set(grown ${stack})
endif()
execute_process(COMMAND ${link} -Wl,-z,stack-size=${grown}
                -Wl,--initial-memory=${memory} -Wl,--max-memory=${memory}
                -o "${OUTPUT}" COMMAND_ERROR_IS_FATAL ANY)
math(EXPR heap "${memory} - ${needed} - (${grown} - ${stack})")
message(STATUS "${OUTPUT}: ${memory} bytes of memory at most, ${heap} of them for its heap")
