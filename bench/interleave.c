/* Times whole runs of several programs interleaved: each round runs every
 * program once, in a new random order, so that whatever else the machine
 * is doing falls on all of them alike rather than on one program's batch.
 *
 *   interleave ROUNDS PROGRAM...
 *
 * Runs each program with no arguments in the current directory, its output
 * to /dev/null, and prints one line per program, in the order given:
 *
 *   <median wall ns> <median minor page faults> <fewest> <most> <program>
 *
 * the wall time from just before the spawn to the return of wait4, whose
 * resource usage gives the page faults (the fewest and the most of any
 * round too).  (Not the peak memory: a child of
 * posix_spawn starts in its parent's address space, and Linux carries that
 * space's peak into the child's.)  A program that fails
 * to start or exits other than 0 ends the measurement with status 1. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

/* Times and counts are long long: 64 bits on every host, where a 32-bit
 * long would hold little more than two seconds in nanoseconds. */
static int compare(const void *a, const void *b) {
  const long long x = *(const long long *)a, y = *(const long long *)b;
  return (x > y) - (x < y);
}

/* Sorts `values`, and returns the median. */
static long long median(long long *values, int count) {
  qsort(values, (size_t)count, sizeof *values, compare);
  return values[count / 2];
}

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* xorshift64: a fixed seed, so that the orders are the same on every run. */
static uint64_t next_random(uint64_t *state) {
  *state ^= *state << 13;
  *state ^= *state >> 7;
  *state ^= *state << 17;
  return *state;
}

int main(int argc, char **argv) {
  if (argc < 3 || atoi(argv[1]) < 1) {
    fprintf(stderr, "usage: interleave ROUNDS PROGRAM...\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  const int count = argc - 2;
  char **programs = argv + 2;
  long long *wall = calloc((size_t)(count * rounds), sizeof *wall);
  long long *faults = calloc((size_t)(count * rounds), sizeof *faults);
  int *order = calloc((size_t)count, sizeof *order);
  if (!wall || !faults || !order) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  uint64_t state = 0x9e3779b97f4a7c15u;
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < count; ++i) order[i] = i;
    for (int i = count - 1; i > 0; --i) { /* Fisher-Yates */
      const int j = (int)(next_random(&state) % (uint64_t)(i + 1));
      const int t = order[i];
      order[i] = order[j];
      order[j] = t;
    }
    for (int n = 0; n < count; ++n) {
      const int i = order[n];
      char *args[] = {programs[i], NULL};
      struct rusage usage;
      int status = 0;
      pid_t pid;
      const long long start = now_ns();
      if (posix_spawn(&pid, programs[i], &actions, NULL, args, environ) != 0 ||
          wait4(pid, &status, 0, &usage) != pid) {
        fprintf(stderr, "interleave: cannot run %s\n", programs[i]);
        return 1;
      }
      const long long elapsed = now_ns() - start;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "interleave: %s failed\n", programs[i]);
        return 1;
      }
      wall[i * rounds + round] = elapsed;
      faults[i * rounds + round] = usage.ru_minflt;
    }
  }
  for (int i = 0; i < count; ++i) {
    long long *counts = faults + i * rounds;
    const long long wall_ns = median(wall + i * rounds, rounds);
    const long long middle = median(counts, rounds); /* sorts them */
    printf("%lld %lld %lld %lld %s\n", wall_ns, middle, counts[0],
           counts[rounds - 1], programs[i]);
  }
  return 0;
}
