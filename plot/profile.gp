# Draws a profile file as written by vemo: two columns, x and u.
#
#   gnuplot -c profile.gp [input [output [points]]]
#
# input defaults to "vemo.dat", output to the input's name with ".png" in
# place of ".dat" (so "vemo.png" beside it); an empty argument stands for
# its default.  The picture is 960 x 840 pixels: on top log10|u| against x,
# positive and negative values told apart, with log10 of the initial
# profile sin(x) at the same x for scale; below, u on a linear axis, in
# units of the power of ten of its largest magnitude, zeros marked too.
# The title names the input.  Both panels' ranges are those of the data, a
# little widened, so every point is drawn inside them whatever the file's
# scale (a value of 0 has no place on the log axis, and shows below only);
# each key sits in a band left free at the top of its panel, clear of the
# points.  What the picture says of the data is counted from it: the top
# panel's title, how many pairs of neighbouring points (both nonzero)
# differ in sign; and the last point is ringed and named in the key as
# held where its value is, to the digits that %g prints, the sine at the
# next point, x + (x - the x before), as vemo's rightmost point keeps its
# initial value.
#
# The input is read before anything is written, with a POSIX shell and awk
# (in the C locale): it must be a regular file (it is read more than once)
# whose lines, but blank lines and comment lines (first non-blank
# character #), each hold two decimal numbers, an optional sign, digits
# with an optional point, and an optional exponent of e or E and digits,
# separated by blanks, a CR before the line's end taken as part of the end.
# A line that is not two such numbers (a comma for a point, characters
# after the number, Fortran's D exponent, hexadecimal, a third column), or
# that holds a value that is not finite (inf, nan, or beyond the largest
# double), stops the script with a message naming the line, by its number
# in the file, and its text, and with exit status 1.
#
# The picture, and the points where asked, are written to a temporary file
# beside each, OUTPUT.<n>.tmp, which replaces it (by a rename) only once
# complete: the picture when it ends with PNG's end chunk, the points when
# their last line is "# end".  So a failed write leaves the earlier file
# as it was, with status 1 and a message; an interrupted run does too,
# leaving its temporary file behind, which later runs do not reuse.  A
# name that is the input (by that name, a link or another path), the
# other output, a directory, a symbolic link or something other than a
# regular file (a device such as /dev/full, a FIFO) is refused before any
# file is written, as is an output in a directory that is not there.
# Every refusal is one line, "profile.gp: NAME: reason", and exit status 1.
#
# points, where given, names a file that gets every point each series
# plotted, as gnuplot's "set table" writes them, each panel's series after
# a line "# Panel: " and its title: a block per series, each point's x and
# y and "i" (inside the panel's ranges), "o" (outside) or "u" (undefined:
# not in this series); then "# end".

input = (ARGC >= 1 && ARG1 ne "") ? ARG1 : "vemo.dat"
if (ARGC >= 2 && ARG2 ne "") {
  output = ARG2
} else {
  n = strlen(input)
  output = ((n > 4 && input[n-3:n] eq ".dat") ? input[1:n-4] : input) . ".png"
}
points = (ARGC >= 3) ? ARG3 : ""

if (strstrt(GPVAL_SYSNAME, "Windows") > 0) {
  print "profile.gp: reads its input with a POSIX shell and awk, which gnuplot on Windows does not have"
  exit status 1
}
if (strstrt(" " . GPVAL_TERMINALS . " ", " pngcairo ") == 0) {
  print "profile.gp: this gnuplot has no pngcairo terminal, which draws the picture"
  exit status 1
}

# A name for the shell, in single quotes (each ' in it written '\'').
sh_quoted(s) = "'" . sh_quoted_rest(s) . "'"
sh_quoted_rest(s) = (strstrt(s, "'") == 0) ? s : \
  s[1:strstrt(s, "'") - 1] . "'\\''" . sh_quoted_rest(s[strstrt(s, "'") + 1:])

# Checks the names and reads the input, as the header says, then makes the
# temporary files: run with the input, output and points names as $1, $2
# and $3.  Prints one line: gnuplot assignments of what the input holds
# (counts and extents, each double as %.17g writes it, which reads back
# the same) and of the temporary files' numbers; or, with status 1, the
# refusal.
$check << EOS
LC_ALL=C
export LC_ALL
refuse() { printf 'profile.gp: %s: %s\n' "$1" "$2"; exit 1; }
input=$1
[ -e "$input" ] || refuse "$input" "no such file"
[ ! -d "$input" ] || refuse "$input" "is a directory"
[ -f "$input" ] || refuse "$input" "not a regular file (the script reads its input more than once)"
[ -r "$input" ] || refuse "$input" "not readable"
[ -s "$input" ] || refuse "$input" "empty"
# An output may be written: it is not there, or it is a regular file that
# is not the input.  -ef (the same device and inode), which every sh has
# but POSIX leaves out, fails safe: where a shell lacked it, the test's
# error would refuse the name.
writable() {
  if [ -e "$1" ] || [ -h "$1" ]; then
    [ ! "$1" -ef "$input" ] || refuse "$1" "names the input file"
    [ ! -h "$1" ] || refuse "$1" "a symbolic link, which the script does not replace"
    [ ! -d "$1" ] || refuse "$1" "is a directory"
    [ -f "$1" ] || refuse "$1" "not a regular file, which the script does not write to"
  fi
  dir=$(dirname -- "$1")
  if [ ! -e "$dir" ]; then refuse "$1" "its directory, $dir, does not exist"; fi
  if [ ! -d "$dir" ]; then refuse "$1" "its directory, $dir, is not a directory"; fi
}
writable "$2"
if [ -n "$3" ]; then
  writable "$3"
  [ "$3" != "$2" ] || refuse "$3" "names the picture's file too"
  [ ! "$3" -ef "$2" ] || refuse "$3" "names the picture's file too"
fi
command -v awk >/dev/null || refuse "$input" "cannot be read: no awk"
data=$(awk '
  function kind(s) {
    if (s ~ /^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?$/)
      return (s + 0 > largest || s + 0 < -largest) ? "infinite" : "finite"
    return (tolower(s) ~ /^[+-]?(inf|infinity|nan)$/) ? "infinite" : "other"
  }
  function low(m, v) { return (m == "" || v < m) ? v : m }
  function high(m, v) { return (m == "" || v > m) ? v : m }
  BEGIN { largest = 1.7976931348623157e308 }
  { sub(/\r$/, "") }
  NF == 0 || $1 ~ /^#/ { next }
  {
    fault = ""
    if (NF != 2 || kind($1) == "other" || kind($2) == "other")
      fault = "is not two numbers"
    else if (kind($1) == "infinite" || kind($2) == "infinite")
      fault = "holds a value that is not finite"
    if (fault != "") {
      if (bad++ == 0) {
        line = NR
        text = length($0) > 60 ? substr($0, 1, 57) "..." : $0
        why = fault
      }
      next
    }
    x = $1 + 0; u = $2 + 0; a = u < 0 ? -u : u; s = sin(x)
    rows++
    if (u > 0) positives++
    if (u < 0) negatives++
    if (u == 0) zeros++
    x_min = low(x_min, x); x_max = high(x_max, x)
    u_min = low(u_min, u); u_max = high(u_max, u)
    if (a > 0) { a_min = low(a_min, a); a_max = high(a_max, a) }
    if (s > 0) { initials++; s_min = low(s_min, s); s_max = high(s_max, s) }
    if (u != 0 && last_u != 0) { pairs++; if ((u > 0) != (last_u > 0)) changes++ }
    before_x = last_x; last_x = x; last_u = u
  }
  END {
    if (bad) {
      more = bad == 1 ? "" : sprintf(" (and %d more bad line%s)", bad - 1, bad == 2 ? "" : "s")
      printf "line %d, \"%s\", %s%s\n", line, text, why, more
      exit 1
    }
    if (rows == 0) { print "no data lines"; exit 1 }
    printf "rows = %d; positives = %d; negatives = %d; zeros = %d; initials = %d; ",
      rows, positives, negatives, zeros, initials
    printf "pairs = %d; changes = %d; ", pairs, changes
    printf "x_min = %.17g; x_max = %.17g; u_min = %.17g; u_max = %.17g; ",
      x_min, x_max, u_min, u_max
    printf "last_x = %.17g; last_u = %.17g; ", last_x, last_u
    if (rows > 1) printf "before_x = %.17g; ", before_x
    if (a_max != "") printf "a_min = %.17g; a_max = %.17g; ", a_min, a_max
    if (s_max != "") printf "s_min = %.17g; s_max = %.17g; ", s_min, s_max
    print ""
  }' <"$input" 2>/dev/null)
case $? in
0) ;;
1) refuse "$input" "$data" ;;
*) refuse "$input" "could not be read whole" ;;
esac
# A temporary file beside the named one, new: its number is printed.
temporary() {
  n=$$
  until (set -C && : >"$1.$n.tmp") 2>/dev/null; do
    [ -e "$1.$n.tmp" ] || refuse "$1" "cannot create a file in its directory"
    n=$((n + 1))
  done
  printf '%s = %d; ' "$2" "$n"
}
temporary "$2" picture_n
[ -z "$3" ] || temporary "$3" points_n
printf '%s\n' "$data"
EOS

# Puts the complete temporary files in place of the named ones, or removes
# them: run with the picture's name and its temporary file's, then the
# points' and theirs (or empty names), as $1 to $4.  Prints nothing, or,
# with status 1, why a file was not replaced.
$finish << EOS
picture=$1 picture_tmp=$2 points=$3 points_tmp=$4
refuse() {
  rm -f -- "$picture_tmp"
  if [ -n "$points_tmp" ]; then rm -f -- "$points_tmp"; fi
  printf 'profile.gp: %s: %s\n' "$1" "$2"
  exit 1
}
png_end=0000000049454e44ae426082
if [ "$(tail -c 12 <"$picture_tmp" | od -An -tx1 | tr -d ' \n')" != $png_end ]; then
  refuse "$picture" "the picture could not be written whole; the file is left as it was"
fi
if [ -n "$points" ]; then
  if [ "$(tail -n 1 <"$points_tmp")" != "# end" ]; then
    refuse "$points" "the points could not be written whole; the file is left as it was"
  fi
  mv -f -- "$points_tmp" "$points" || refuse "$points" "could not be replaced"
fi
mv -f -- "$picture_tmp" "$picture" || refuse "$picture" "could not be replaced"
EOS

script = ""
do for [i = 1:|$check|] { script = script . $check[i] . "\n" }
finish = ""
do for [i = 1:|$finish|] { finish = finish . $finish[i] . "\n" }

# What the input holds, from the check; the extents that a file can lack
# (no nonzero value, no x with sin(x) > 0, one line only) stay undefined:
# NaN, which no comparison holds for.
a_min = NaN; a_max = NaN; s_min = NaN; s_max = NaN; before_x = NaN
answer = system(sprintf("set -- %s %s %s\n", sh_quoted(input), sh_quoted(output), \
                        sh_quoted(points)) . script)
if (GPVAL_SYSTEM_ERRNO != 0 || strstrt(answer, "picture_n = ") != 1) {
  print (strstrt(answer, "profile.gp: ") == 1) ? answer : \
    sprintf("profile.gp: %s: its check did not run (it needs a POSIX shell and awk): %s", \
            input, answer)
  exit status 1
}
eval answer
picture_tmp = sprintf("%s.%d.tmp", output, picture_n)
points_tmp = (points eq "") ? "" : sprintf("%s.%d.tmp", points, points_n)
# Each name as gnuplot's own commands get it: a relative one after "./",
# so that none reads as one of gnuplot's special files ("-", "+", "++",
# "<command", "|command", "$datablock", "~" for the home directory).
as_path(name) = (name[1:1] eq "/") ? name : "./" . name
input_path = as_path(input)
picture_path = as_path(picture_tmp)
points_path = as_path(points_tmp)

# The extents of each panel's values.
lower(m, v) = (v == v && !(m <= v)) ? v : m
upper(m, v) = (v == v && !(m >= v)) ? v : m
m_min = lower(log10(a_min), log10(s_min))
m_max = upper(log10(a_max), log10(s_max))
magnitude(u) = (u == 0) ? NaN : log10(abs(u))
initial(x) = (sin(x) > 0) ? log10(sin(x)) : NaN

# The last point is vemo's held one where its value is the sine at the
# next point, x + (x - the x before), to the digits %g prints.
next_x = last_x + (last_x - before_x)
held = (rows > 1 && last_x > before_x && last_u != 0 && \
        sprintf("%g", last_u) eq sprintf("%g", sin(next_x)))
set print $held
print sprintf("%.17g %.17g", last_x, last_u)
unset print

# A range around [lo, hi], widened by a twentieth of its width on either
# side so that no point sits on the border (each end scaled before they
# are subtracted, so that the width of values near the largest double
# cannot overflow); a range of one value is widened by a twentieth of it,
# or by 1 around 0.  Undefined ends (no such value) give [-1:1].  A y
# range also leaves the top of the panel to the key, clear of every point:
# an eighth of it for each row of the key, key_rows (of three entries at
# most).
widen(lo, hi) = (hi > lo) ? 0.05 * hi - 0.05 * lo : (lo != 0) ? 0.05 * abs(lo) : 1
from(lo, hi) = lo - widen(lo, hi)
to(lo, hi) = hi + widen(lo, hi)
range(lo, hi) = (lo == lo) ? sprintf("[%.17g:%.17g]", from(lo, hi), to(lo, hi)) : "[-1:1]"
y_from(lo, hi) = (lo == lo) ? from(lo, hi) : -1
key_band(width) = width * key_rows / (8.0 - key_rows)
y_to(lo, hi) = (lo == lo) ? to(lo, hi) + key_band(to(lo, hi) - from(lo, hi)) : 1 + key_band(2)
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
  top = series(top, 'input_path using 1:(magnitude($2)) with lines lc "gray70" notitle')
}
if (positives > 0) {
  top = series(top, '"" using 1:($2 > 0 ? magnitude($2) : NaN) with points pt 7 ps 0.8 lc rgb positive title "u > 0"')
}
if (negatives > 0) {
  top = series(top, '"" using 1:($2 < 0 ? magnitude($2) : NaN) with points pt 9 ps 0.9 lc rgb negative title "u < 0"')
}
if (initials > 0) {
  top = series(top, 'input_path using 1:(initial($1)) with lines dt 2 lc "black" title "initial: log_{10} sin(x)"')
}
if (held) {
  top = series(top, sprintf('$held using 1:(magnitude($2)) with points pt 6 ps 2 lc "black" title "held: u = sin(%g)"', next_x))
}
bottom = 'input_path using 1:(in_units($2)) with impulses lc "gray60" notitle'
if (positives > 0) {
  bottom = series(bottom, '"" using 1:($2 > 0 ? in_units($2) : NaN) with points pt 7 ps 0.6 lc rgb positive title "u > 0"')
}
if (negatives > 0) {
  bottom = series(bottom, '"" using 1:($2 < 0 ? in_units($2) : NaN) with points pt 9 ps 0.7 lc rgb negative title "u < 0"')
}
if (zeros > 0) {
  bottom = series(bottom, '"" using 1:($2 == 0 ? 0 : NaN) with points pt 6 ps 0.7 lc "black" title "u = 0"')
}

# Draws a panel under its title, and writes its points where asked.  (The
# titles hold no single quote.)
panel(title, command) = sprintf("set title '%s'; plot %s; %s", title, command, \
  (points eq "") ? "" : sprintf("set print points_path append; print '# Panel: %s'; " . \
    "unset print; set table points_path append; plot %s; unset table", title, command))

set terminal pngcairo size 960,840 font "Sans,12" linewidth 1.5
set output picture_path
set multiplot layout 2,1 title sprintf("profile: %s", input) noenhanced font "Sans,14"

positive = "#1f5fbf"
negative = "#d0342c"

set grid
eval sprintf("set xrange %s", range(x_min, x_max))
set xlabel "x"
set lmargin 11
set rmargin 3
set key inside top center horizontal maxrows 2 maxcols 3 Left reverse opaque samplen 2 width 0
set ylabel "log_{10} |u|"
key_rows = ((positives > 0) + (negatives > 0) + (initials > 0) + held > 3) ? 2 : 1
eval sprintf("set yrange %s", y_range(m_min, m_max))
top_title = (pairs > 0) ? sprintf("magnitude: %d of the %d pairs of neighbouring points differ in sign", \
                                  changes, pairs) : "magnitude"
if (top eq "") {
  # No value but 0 and no x where sin(x) > 0: an empty panel, said so,
  # with no series to write.
  set label 1 "no value but 0" at graph 0.5, graph 0.5 center
  eval sprintf("set title '%s'", top_title)
  plot NaN notitle
  unset label
  if (points ne "") {
    set print points_path append
    print "# Panel: " . top_title
    unset print
  }
} else {
  eval panel(top_title, top)
}

set ylabel sprintf("u / 10^{%d}", decade)
# The impulses rise from 0, so the range holds 0 as well.
key_rows = 1
eval sprintf("set yrange %s", \
             y_range(lower(0, in_units(u_min)), upper(0, in_units(u_max))))
set format y "%g"
eval panel("value, on a linear axis", bottom)

unset multiplot
unset output
if (points ne "") {
  set print points_path append
  print "# end"
  unset print
}

said = system(sprintf("set -- %s %s %s %s\n", sh_quoted(output), sh_quoted(picture_tmp), \
                      sh_quoted(points), sh_quoted(points_tmp)) . finish)
if (GPVAL_SYSTEM_ERRNO != 0 || said ne "") {
  print (said ne "") ? said : sprintf("profile.gp: %s: could not be put in place", output)
  exit status 1
}
