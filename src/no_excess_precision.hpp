#pragma once

#include <cfloat>

// Every value this program writes depends on each double operation being
// rounded to double on its own.  Where the compiler keeps intermediates in a
// wider format (the x87 unit of 32-bit x86 does, unless the build selects
// SSE2 arithmetic as ours does), the results would differ in the last bits
// and the file in its digits, so such a build stops here.
//
// A build check, not arithmetic: every source file of the program includes
// it, so that each one stops on its own (cross/run compiles every source of
// the program without SSE2 and requires each to stop here).
#if defined(__x86_64__) || defined(_M_X64)
#define VEMO_EXCESS_PRECISION_ADVICE \
  "on x86-64 drop -mfpmath=387: SSE2 arithmetic is its default"
#elif defined(__i386__) || defined(_M_IX86)
#define VEMO_EXCESS_PRECISION_ADVICE \
  "on 32-bit x86 build with -msse2 -mfpmath=sse"
#else
#define VEMO_EXCESS_PRECISION_ADVICE \
  "build without the option that keeps wider intermediates"
#endif
static_assert(FLT_EVAL_METHOD == 0,
              "double arithmetic must round every operation to double "
              "(FLT_EVAL_METHOD 0); " VEMO_EXCESS_PRECISION_ADVICE);
#undef VEMO_EXCESS_PRECISION_ADVICE
