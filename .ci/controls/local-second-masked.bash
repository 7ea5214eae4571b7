# shellcheck shell=bash
# The second name of a `local` assigned a command substitution.
count_sources() {
  local first=1 count=$(git ls-files 'src/*.cpp' | wc -l)
  echo "$first $count"
}
count_sources
