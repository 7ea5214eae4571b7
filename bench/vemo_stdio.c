/* The yardstick for a whole vemo run: the same grid, the same 100 steps and
 * the same 101 lines, in plain C with stdio, flushing every line as vemo
 * does.  It uses the C library's sin, so its file may differ from vemo's in
 * the last digits; it exists only to be timed beside it. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
  const double c = 1.0, dx = 0.01, dt = 0.01, L = 1.0, T = 1.0;
  const int N = (int)(L / dx) + 2;
  const int M = (int)(T / dt) + 1;

  double *u = calloc((size_t)N, sizeof *u);
  if (u == NULL) return 1;
  for (int i = 0; i < N; ++i) u[i] = sin((double)i * dx);

  for (int j = 0; j < M - 1; ++j) {
    double *next = calloc((size_t)N, sizeof *next);
    if (next == NULL) return 1;
    for (int i = 0; i < N - 1; ++i) {
      const double d = (u[i + 1] - u[i]) / dx;
      next[i] = u[i] - (c * d) * dt;
    }
    next[N - 1] = u[N - 1];
    memcpy(u, next, (size_t)N * sizeof *u);
    free(next);
  }

  FILE *out = fopen("vemo.dat", "w");
  if (out == NULL) return 1;
  for (int k = 1; k != N; ++k) {
    fprintf(out, "%g %g\n", 0.0 + (double)(k - 1) * dx, u[k]);
    fflush(out);
  }
  const int failed = ferror(out) | fclose(out);
  free(u);
  return failed ? 1 : 0;
}
