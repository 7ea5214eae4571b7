#!/usr/bin/env python3
"""fast_sin's error bound, machine-checked, and its model checked against it.

    prove.py prove --gappa GAPPA --sollya SOLLYA
        method_error.sollya, then rounding_error.g and, for each of the 27
        binades of [kTiny, kSinDomain], preconditions.g; fails on any
        status but 0 and on any warning.
    prove.py model PROGRAM [LAUNCHER...]
        evaluates fast_sin.g's assignments exactly at every tabulated
        argument and compares hi and lo, bit for bit, with those of the
        compiled fast_sin that PROGRAM (tests/fast_sin_values.cpp) prints.

Both first read the constants out of sine.cpp and sine.hpp, so that what
is proven is what the code has, and check that each coefficient is the
one its comment states: (-1)^k / (2k+1)! rounded to nearest (a_1 .. a_3 as
that and the rest rounded to nearest).
"""

import concurrent.futures
import fractions
import math
import os
import pathlib
import re
import struct
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent  # src/math
TABLES = HERE.parents[2] / "tests" / "data"
HEX = r"-?0x[0-9a-fA-F.]+p[-+]?\d+"


def fail(message: str) -> None:
    sys.exit(f"prove.py: {message}")


def constants() -> dict:
    """The coefficients, kTiny, kSinDomain and kFastSinError as the code
    has them, as doubles; checked against their definitions."""
    cpp = (SOURCE / "sine.cpp").read_text(encoding="utf-8")
    hpp = (SOURCE / "sine.hpp").read_text(encoding="utf-8")
    c = {}
    for k in (1, 2, 3):
        found = re.search(rf"kA{k}\{{({HEX}), ({HEX})\}}", cpp)
        if not found:
            fail(f"kA{k} not found in sine.cpp")
        c[f"a{k}h"], c[f"a{k}l"] = map(float.fromhex, found.groups())
    tail = re.search(r"kTail\[\] = \{(.*?)\};", cpp, re.S)
    values = [float.fromhex(v) for v in re.findall(HEX, tail.group(1))]
    if len(values) != 8:
        fail(f"kTail has {len(values)} coefficients, the model a_4 .. a_11")
    for k, v in enumerate(values, start=4):
        c[f"a{k}"] = v
    for name in ("kSinDomain", "kTiny", "kFastSinError"):
        found = re.search(rf"constexpr double {name} = ([^;]+);", hpp)
        text = found.group(1)
        c[name] = float.fromhex(text) if "0x" in text else float(text)
    for k in range(1, 12):
        exact = fractions.Fraction((-1) ** k, math.factorial(2 * k + 1))
        hi = float(exact)  # correctly rounded
        wanted = {f"a{k}h": hi, f"a{k}l": float(exact - fractions.Fraction(hi))} if k <= 3 \
            else {f"a{k}": hi}
        for name, value in wanted.items():
            if c[name] != value:
                fail(f"sine.cpp's {name} is {c[name].hex()}, not "
                     f"{value.hex()}, (-1)^{k}/{2 * k + 1}! as its comment "
                     "says")
    return c


def definitions(c: dict, language: str) -> str:
    end = "!;" if language == "sollya" else ";"
    return "".join(f"{name} = {value.hex()}{end}\n"
                   for name, value in c.items() if name.startswith("a"))


def run(command, text: str) -> str:
    """Runs a prover on text; fails on a status but 0 or any warning."""
    done = subprocess.run(command, input=text, capture_output=True,
                          text=True, check=False)
    out = done.stdout + done.stderr
    if done.returncode != 0 or re.search(r"warning|error", out, re.I):
        fail(f"{command[0]} failed (status {done.returncode}):\n{out}")
    return out


def model() -> str:
    return (HERE / "fast_sin.g").read_text(encoding="utf-8")


def gappa_input(c: dict, script: str, fill: dict) -> str:
    """The constants, the model, the script with its @...@ filled, and a
    hint for each exact step v = e - w of the model (w = rnd(e)): that v
    is w's rounding error, which Gappa does not see from e - w."""
    text = (HERE / script).read_text(encoding="utf-8")
    for key, value in fill.items():
        text = text.replace(f"@{key}@", value)
    if re.search(r"@[A-Z_]+@", text):
        fail(f"{script}: a placeholder left unfilled")
    exact = re.findall(r"^(\w+) = (.*) - (\w+);", model(), re.M)
    hints = "".join(f"{v} -> -({w} - ({e}));\n" for v, e, w in exact)
    return definitions(c, "gappa") + model() + text + hints


def prove(gappa: str, sollya: str) -> None:
    c = constants()
    domain = {"tiny": c["kTiny"], "domain": c["kSinDomain"]}
    out = run([sollya], definitions(c, "sollya") + "".join(
        f"{k} = {v.hex()}!;\n" for k, v in domain.items())
        + (HERE / "method_error.sollya").read_text(encoding="utf-8"))
    method = re.findall(HEX, out)
    if not method:
        fail(f"no bound in sollya's output:\n{out}")
    method = float.fromhex(method[-1])
    print(f"method error (Sollya): {method:.3g} = 2^{math.log2(method):.2f}",
          flush=True)

    jobs = [("rounding_error.g", {
        "TINY": c["kTiny"].hex(), "DOMAIN": c["kSinDomain"].hex(),
        "METHOD_ERROR": method.hex(),
        "FAST_SIN_ERROR": c["kFastSinError"].hex()})]
    low = c["kTiny"]
    while low < c["kSinDomain"]:
        high = min(2 * low, c["kSinDomain"])
        jobs.append(("preconditions.g", {"LOW": low.hex(), "HIGH": high.hex()}))
        low = high
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        outs = list(pool.map(
            lambda job: run([gappa], gappa_input(c, *job)), jobs))
    for (script, fill), out in zip(jobs, outs):
        if out.strip():
            fail(f"gappa on {script} {fill} printed:\n{out}")
    print(f"fast_sin within kFastSinError = "
          f"2^{math.log2(c['kFastSinError']):g} of sin x (Gappa), and its "
          f"error-free steps exact in each of {len(jobs) - 1} binades")


def evaluator(c: dict):
    """fast_sin.g's assignments as a function of x, in exact rational
    arithmetic, rnd rounding to nearest double (float() of a Fraction is
    correctly rounded).  An exact step must give a double, as the code's
    error-free transformations do."""
    steps = []
    for name, expr in re.findall(r"^(\w+) = (.*?);", model(), re.M):
        code = re.sub(r"\b\d+\b", r"F(\g<0>)", expr).replace("rnd(", "R(")
        steps.append((name, compile(code, name, "eval"),
                      not expr.startswith("rnd(")))
    F = fractions.Fraction
    base = {"F": F, "R": lambda v: F(float(v))}
    base.update({k: F(v) for k, v in c.items()})

    def evaluate(x: float) -> dict:
        env = dict(base, x_=F(x))
        for name, code, exact in steps:
            env[name] = eval(code, env)  # pylint: disable=eval-used
            if exact and F(float(env[name])) != env[name]:
                fail(f"at x = {x.hex()}, {name} is not a double")
        return env
    return evaluate


def bits(v: float) -> str:
    return f"{struct.unpack('<Q', struct.pack('<d', v))[0]:016x}"


def check_model(command) -> None:
    c = constants()
    xs = set()
    for table in sorted(TABLES.glob("sine_*.inc")):
        for text in re.findall(rf"^\{{({HEX}),", table.read_text(), re.M):
            x = abs(float.fromhex(text))
            if c["kTiny"] <= x <= c["kSinDomain"]:
                xs.update((x, -x))
    xs = sorted(xs)
    if len(xs) < 3000:
        fail(f"only {len(xs)} tabulated arguments found in {TABLES}")
    done = subprocess.run(command, input="".join(bits(x) + "\n" for x in xs),
                          capture_output=True, text=True, check=True)
    lines = done.stdout.split()
    if len(lines) != 2 * len(xs):
        fail(f"{command[-1]} printed {len(lines)} values for {len(xs)} x")
    evaluate = evaluator(c)
    for i, x in enumerate(xs):
        env = evaluate(x)
        for j, name in enumerate(("hi", "lo")):
            ours = bits(float(env[name]))
            if ours != lines[2 * i + j]:
                fail(f"at x = {x.hex()}: fast_sin's {name} has bits "
                     f"{lines[2 * i + j]}, fast_sin.g's {ours}: the code "
                     "and its model differ")
    print(f"fast_sin.g gives fast_sin's hi and lo, bit for bit, at all "
          f"{len(xs)} tabulated arguments in the domain, both signs")


def main() -> None:
    if len(sys.argv) == 6 and sys.argv[1] == "prove" \
            and sys.argv[2] == "--gappa" and sys.argv[4] == "--sollya":
        prove(sys.argv[3], sys.argv[5])
    elif len(sys.argv) >= 3 and sys.argv[1] == "model":
        check_model(sys.argv[3:] + [sys.argv[2]])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
