# The negative controls, one per check and way of breaking it: what each
# check is known to catch.  Sourced by the `controls` row of .ci/run, from
# the top of the sources, after .ci/checks.sh; `control` (there) runs one.
# A check added later comes with its control here.
#
#       check               how it is broken              the message expected
#       command that runs the check on the broken case

# The runner itself: a check that cannot fail is reported, not passed.
control "controls_summary" "a control whose check cannot fail (true)" \
  "1 of 1 controls did not hold: true (cannot fail)" \
  bash -c 'source .ci/checks.sh && control true "cannot fail" - true && controls_summary'

# The code apart from data (expect_code_apart_from_data, which the readme
# row's release run calls), on a small static C program whose read-only
# table and relocated pointer bench/startup_layout's linker script places
# as it places the start-up parts of .rodata and .data.rel.ro.
# probe_code_apart HOW [FLAGS...] links it first as the generator writes
# the script, which must pass, then with the script as HOW says
# ("without-address": without the addresses the generator gives, as the
# layout was first written; "data.rel.ro-after-data": that section
# inserted after .data, out of the read-only-after-relocation segment) and
# the link flags given.
probe_code_apart() {
  probe_dir=$(mktemp -d)
  trap 'rm -rf "$probe_dir"' EXIT
  printf '%s\n' '__attribute__((section(".rodata.probe"))) const char table[4096] = {1};' \
    '__attribute__((section(".data.rel.ro.probe"))) const char *const start = table;' \
    'int main(void) { return start[0] - 1; }' >"$probe_dir/probe.c"
  probe_link as-written
  probe_link "$@"
}
probe_link() {
  python3 - "$1" >"$probe_dir/layout.ld" <<'EOF'
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("startup_layout", "bench/startup_layout")
layout = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
loader.exec_module(layout)
if sys.argv[1] == "without-address":
    layout.ADDRESS.clear()
script = layout.linker_script({".rodata": ["*(.rodata.probe)"],
                               ".data.rel.ro": ["*(.data.rel.ro.probe)"]})
if sys.argv[1] == "data.rel.ro-after-data":
    script = script.replace("INSERT BEFORE .data.rel.ro;", "INSERT AFTER .data;")
print(script, end="")
EOF
  cc -O2 -static -o "$probe_dir/probe" "$probe_dir/probe.c" "-Wl,-T,$probe_dir/layout.ld" "${@:2}"
  "$probe_dir/probe"
  expect_code_apart_from_data "$probe_dir/probe"
}
control expect_code_apart_from_data "the start-up read-only data inserted before .rodata without an address" \
  "holds .rodata.vemo_startup, data, not code (flags A)" probe_code_apart without-address
control expect_code_apart_from_data "one segment for code, headers and read-only data (-z noseparate-code)" \
  "holds .note.gnu.property, data, not code (flags A)" probe_code_apart as-written -Wl,-z,noseparate-code
control expect_code_apart_from_data "an executable stack (-z execstack)" \
  "(GNU_STACK) is writable and executable" probe_code_apart as-written -Wl,-z,execstack
control expect_code_apart_from_data "the start-up .data.rel.ro inserted after .data" \
  ".data.rel.ro.vemo_startup lies in segments [3], .data.rel.ro in" \
  probe_code_apart data.rel.ro-after-data

# The page faults (bench/run --faults, the bench-faults row), against a
# benchmarks page that states fewer than the start-up layout gives.
faults_over_page() {
  faults_page=$(mktemp)
  trap 'rm -f "$faults_page"' EXIT
  printf '%s\n' '<!-- bench/run --faults -->' \
    'A run of the release vemo takes at most 1 page faults in that state.' >"$faults_page"
  VEMO_BENCHMARKS_PAGE=$faults_page bench/run --faults
}
control "bench/run --faults" "a page stating 1 page fault a run" \
  "bench/startup_layout --check says whether a run faults outside cmake/startup_layout.ld, and bench/startup_layout writes it anew" \
  faults_over_page
