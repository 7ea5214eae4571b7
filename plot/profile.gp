# Draws a profile file as written by vemo: two columns, x and u.
#
#   gnuplot -c plot/profile.gp [input] [output] [points]
#
# input defaults to "vemo.dat", output to the input's name with ".png" in
# place of ".dat" (so "vemo.png" beside it).  The picture is 960 x 840
# pixels: on top log10|u| against x, positive and negative values told
# apart, with log10 of the initial profile sin(x) at the same x for scale;
# below, u on a linear axis, in units of the power of ten of its largest
# magnitude, zeros marked too.  The title names the input.  Both panels'
# ranges are those of the data, a little widened, so every point is drawn
# inside them whatever the file's scale (a value of 0 has no place on the
# log axis, and shows below only); each key sits in a band left free at
# the top of its panel, clear of the points.
#
# Input that is missing, empty or not two numeric columns on every line,
# or that holds a value that is not finite (inf, -inf, nan), stops the
# script with a message and exit status 1 before the output file is
# opened, so no picture is written or replaced.  Lines are numbered as
# gnuplot reads them: comment lines count, blank lines do not (vemo writes
# neither).
#
# points, where given, names a file that gets every point each series
# plotted, as gnuplot's "set table" writes them: a block per series, each
# point's x and y and "i" (inside the panel's ranges), "o" (outside) or
# "u" (undefined: not in this series).

input = (ARGC >= 1) ? ARG1 : "vemo.dat"
if (ARGC >= 2) {
  output = ARG2
} else {
  n = strlen(input)
  output = ((n > 4 && input[n-3:n] eq ".dat") ? input[1:n-4] : input) . ".png"
}
points = (ARGC >= 3) ? ARG3 : ""

# A file that cannot be read, or is empty, is said so before gnuplot's own
# warnings would be: asked of the shell, with the name in single quotes
# (each ' in it written '\''), where there is a POSIX shell.
sh_quoted(s) = (strstrt(s, "'") == 0) ? s : \
  s[1:strstrt(s, "'") - 1] . "'\\''" . sh_quoted(s[strstrt(s, "'") + 1:])
if (strstrt(GPVAL_SYSNAME, "Windows") == 0 && \
    system("test -r '" . sh_quoted(input) . "' && test -s '" . sh_quoted(input) . \
           "' && echo readable") ne "readable") {
  print sprintf("profile.gp: %s: no such file, not readable, or empty", input)
  exit status 1
}

# Every line must hold exactly two finite numbers; comment lines are
# skipped.  Both passes read every line but blank ones, comments too (no
# comment characters), so that they number the lines alike.  The first
# takes the columns as numbers: valid ones, and whether they are finite.
# gnuplot reads "nan" as a number that is not valid, as it does text, so
# the second takes each line whole (split at a character no profile holds)
# and looks at its first two words for "nan", in any case, either sign.
finite(v) = (v * 0 == 0)
is_comment(s) = (s[1:1] eq "#")
rows = 0
lines = 0
bad = 0
nonfinite = 0
first_line = 0
first_text = ""
not_finite(text) = (nonfinite = nonfinite + 1, \
  first_line = (first_line > 0 && first_line < lines) ? first_line : lines, \
  first_text = (first_line == lines) ? text : first_text)
by_columns(x) = (lines = lines + 1, is_comment(strcol(1)) ? 0 : \
  (rows = rows + 1, \
   (valid(1) && valid(2) && !valid(3)) ? 0 : (bad = bad + 1), \
   (!valid(1) || !valid(2) || finite(column(1)) && finite(column(2))) ? 0 : \
     not_finite(strcol(1) . " " . strcol(2))), 0)
unsigned(s) = (s[1:1] eq "-" || s[1:1] eq "+") ? s[2:] : s
is_nan_word(s) = strlen(s) == 3 && strstrt("nN", s[1:1]) > 0 && \
  strstrt("aA", s[2:2]) > 0 && strstrt("nN", s[3:3]) > 0
by_words(line) = (lines = lines + 1, is_comment(line) ? 0 : \
  (is_nan_word(unsigned(word(line, 1))) || is_nan_word(unsigned(word(line, 2)))) ? \
    not_finite(word(line, 1) . " " . word(line, 2)) : 0, 0)
set datafile commentschars ""
stats input using (by_columns(0)) nooutput
lines = 0
set datafile separator "\001"
stats input using (by_words(strcol(1))) nooutput
set datafile separator whitespace
set datafile commentschars
if (rows == 0) {
  print sprintf("profile.gp: %s: no data lines", input)
  exit status 1
}
if (nonfinite > 0) {
  print sprintf("profile.gp: %s: line %d, \"%s\", holds a value that is not finite%s", \
                input, first_line, first_text, \
                (nonfinite > 1) ? sprintf(" (and %d more)", nonfinite - 1) : "")
  exit status 1
}
if (bad > 0) {
  print sprintf("profile.gp: %s: %d of %d lines are not two numeric columns", \
                input, bad, rows)
  exit status 1
}

# What is drawn, from the data: the counts of each kind of point and the
# extent of each panel's values.  (Taken before any range is set: stats
# leaves out values outside it.)  min and max start undefined (NaN, which
# no comparison holds for).
magnitude(u) = (u == 0) ? NaN : log10(abs(u))
initial(x) = (sin(x) > 0) ? log10(sin(x)) : NaN
lower(m, v) = (v == v && !(m <= v)) ? v : m
upper(m, v) = (v == v && !(m >= v)) ? v : m
positives = 0; negatives = 0; zeros = 0; initials = 0
x_min = NaN; x_max = NaN; u_min = NaN; u_max = NaN; m_min = NaN; m_max = NaN
last_x = NaN; last_m = NaN; before_last_m = NaN
tally(x, u) = (positives = positives + (u > 0), negatives = negatives + (u < 0), \
  zeros = zeros + (u == 0), initials = initials + (initial(x) == initial(x)), \
  x_min = lower(x_min, x), x_max = upper(x_max, x), \
  u_min = lower(u_min, u), u_max = upper(u_max, u), \
  m_min = lower(lower(m_min, magnitude(u)), initial(x)), \
  m_max = upper(upper(m_max, magnitude(u)), initial(x)), \
  before_last_m = last_m, last_x = x, last_m = magnitude(u), 0)
stats input using (tally($1, $2)) nooutput

# A range around [lo, hi], widened by a twentieth of its width on either
# side so that no point sits on the border (each end scaled before they
# are subtracted, so that the width of values near the largest double
# cannot overflow); a
# range of one value is widened by a twentieth of it, or by 1 around 0.
# Undefined ends (no such value) give [-1:1].  A y range also leaves the
# top eighth of the panel to the key, clear of every point.
widen(lo, hi) = (hi > lo) ? 0.05 * hi - 0.05 * lo : (lo != 0) ? 0.05 * abs(lo) : 1
from(lo, hi) = lo - widen(lo, hi)
to(lo, hi) = hi + widen(lo, hi)
range(lo, hi) = (lo == lo) ? sprintf("[%.17g:%.17g]", from(lo, hi), to(lo, hi)) : "[-1:1]"
y_from(lo, hi) = (lo == lo) ? from(lo, hi) : -1
y_to(lo, hi) = (lo == lo) ? to(lo, hi) + (to(lo, hi) - from(lo, hi)) / 7 : 1 + 2.0 / 7
y_range(lo, hi) = sprintf("[%.17g:%.17g]", y_from(lo, hi), y_to(lo, hi))

# The bottom panel's values in units of the power of ten of the largest
# magnitude, so that its ticks read as plain numbers; divided by it in two
# steps, as a power of ten below the smallest normal double would be 0.
largest = (abs(u_min) > abs(u_max)) ? abs(u_min) : abs(u_max)
decade = (largest > 0) ? int(floor(log10(largest))) : 0
unit_a = 10.0 ** (decade / 2)
unit_b = 10.0 ** (decade - decade / 2)
in_units(u) = u / unit_a / unit_b

# Each panel's plot command, of the series that have a point: a series
# with none would be gnuplot's "no valid points" warning, and an empty
# key entry.
series(list, item) = (list eq "") ? item : list . ", " . item
top = ""
if (positives + negatives > 0) {
  top = series(top, 'input using 1:(magnitude($2)) with lines lc "gray70" notitle')
}
if (positives > 0) {
  top = series(top, '"" using 1:($2 > 0 ? magnitude($2) : NaN) with points pt 7 ps 0.8 lc rgb positive title "u > 0"')
}
if (negatives > 0) {
  top = series(top, '"" using 1:($2 < 0 ? magnitude($2) : NaN) with points pt 9 ps 0.9 lc rgb negative title "u < 0"')
}
if (initials > 0) {
  top = series(top, 'input using 1:(initial($1)) with lines dt 2 lc "black" title "initial: log_{10} sin(x)"')
}
bottom = 'input using 1:(in_units($2)) with impulses lc "gray60" notitle'
if (positives > 0) {
  bottom = series(bottom, '"" using 1:($2 > 0 ? in_units($2) : NaN) with points pt 7 ps 0.6 lc rgb positive title "u > 0"')
}
if (negatives > 0) {
  bottom = series(bottom, '"" using 1:($2 < 0 ? in_units($2) : NaN) with points pt 9 ps 0.7 lc rgb negative title "u < 0"')
}
if (zeros > 0) {
  bottom = series(bottom, '"" using 1:($2 == 0 ? 0 : NaN) with points pt 6 ps 0.7 lc "black" title "u = 0"')
}

# Draws a panel's plot command, and writes its points where asked.
first_table = 1
panel(command) = sprintf("plot %s; %s", command, (points eq "") ? "" : \
  sprintf("set table points%s; plot %s; unset table", \
          (first_table ? "" : " append"), command))

set terminal pngcairo size 960,840 font "Sans,12" linewidth 1.5
set output output
set multiplot layout 2,1 title sprintf("vemo profile: %s", input) font "Sans,14"

positive = "#1f5fbf"
negative = "#d0342c"

set grid
eval sprintf("set xrange %s", range(x_min, x_max))
set xlabel "x"
set lmargin 11
set rmargin 3
set key inside top center horizontal maxrows 1 maxcols 3 Left reverse opaque samplen 2 width 0
set ylabel "log_{10} |u|"
set title "magnitude: the sign mostly alternates from point to point as it grows"
eval sprintf("set yrange %s", y_range(m_min, m_max))
# The last point is vemo's held one.  Its label goes above and left of it,
# or level with it where the point before lies just above.
if (last_m == last_m) {
  gap = (before_last_m - last_m) / (y_to(m_min, m_max) - y_from(m_min, m_max))
  eval sprintf("set label 1 \"held point\" at %.17g, %.17g right offset character -1, %d", \
               last_x, last_m, (gap > 0 && gap < 0.15) ? 0 : 1)
}
if (top eq "") {
  # No value but 0 and no x where sin(x) > 0: an empty panel, said so,
  # with no series to write.
  set label 2 "no value but 0" at graph 0.5, graph 0.5 center
  plot NaN notitle
} else {
  eval panel(top)
  first_table = 0
}
unset label

set title "value, on a linear axis"
set ylabel sprintf("u / 10^{%d}", decade)
# The impulses rise from 0, so the range holds 0 as well.
eval sprintf("set yrange %s", \
             y_range(lower(0, in_units(u_min)), upper(0, in_units(u_max))))
set format y "%g"
eval panel(bottom)

unset multiplot
unset output
