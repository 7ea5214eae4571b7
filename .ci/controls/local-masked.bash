# shellcheck shell=bash
# `local` with a command substitution: the command's status is lost.
count_sources() {
  local count=$(git ls-files 'src/*.cpp' | wc -l)
  echo "$count"
}
count_sources
