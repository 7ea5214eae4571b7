# shellcheck shell=bash
# `local -a` with a command substitution.
list_sources() {
  local -a sources=$(git ls-files 'src/*.cpp')
  echo "${sources[@]}"
}
list_sources
