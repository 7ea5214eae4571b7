#!/usr/bin/python3
"""code_apart_probe.py DIR HOW [FLAG...]: a small static C program whose
read-only table and relocated pointer bench/startup_layout's linker script
places as it places the start-up parts of .rodata and .data.rel.ro, linked
in DIR first as the generator writes the script (which must keep its code
apart from its data), then with the script as HOW says and the link flags
given, and its segments checked (checks.code_apart), for the negative
controls of that check.  HOW: "as-written"; "without-address", without
the addresses the generator gives, as the layout was first written;
"data.rel.ro-after-data", that section inserted after .data, out of the
read-only-after-relocation segment."""

import importlib.machinery
import importlib.util
import pathlib
import subprocess
import sys

TOP = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(TOP / ".ci"))

import checks

PROBE = """__attribute__((section(".rodata.probe"))) const char table[4096] = {1};
__attribute__((section(".data.rel.ro.probe"))) const char *const start = table;
int main(void) { return start[0] - 1; }
"""


def layout_module():
    loader = importlib.machinery.SourceFileLoader("startup_layout",
                                                  str(TOP / "bench" / "startup_layout"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def link(directory, how, flags):
    layout = layout_module()
    if how == "without-address":
        layout.ADDRESS.clear()
    script = layout.linker_script({".rodata": ["*(.rodata.probe)"],
                                   ".data.rel.ro": ["*(.data.rel.ro.probe)"]})
    if how == "data.rel.ro-after-data":
        script = script.replace("INSERT BEFORE .data.rel.ro;", "INSERT AFTER .data;")
    (directory / "layout.ld").write_text(script)
    (directory / "probe.c").write_text(PROBE)
    program = directory / "probe"
    subprocess.run(["cc", "-O2", "-static", "-o", program, directory / "probe.c",
                    f"-Wl,-T,{directory / 'layout.ld'}", *flags], check=True)
    subprocess.run([program], check=True)
    return checks.code_apart(str(program))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    where = pathlib.Path(sys.argv[1])
    try:
        print(link(where, "as-written", []))
        print(link(where, sys.argv[2], sys.argv[3:]))
    except checks.Failed as failure:
        sys.exit(str(failure))
