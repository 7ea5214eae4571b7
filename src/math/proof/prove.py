#!/usr/bin/env python3
"""fast_sin's error bound, machine-checked, and its model checked against it.

    prove.py prove --gappa GAPPA --sollya SOLLYA
        method_error.sollya, then rounding_error.g and, for each of the 27
        binades of [kTiny, kSinDomain], preconditions.g.  Passes only on
        the provers' own evidence: Sollya's one number, and for each
        property of each goal the bound Gappa reports reaching, inside the
        goal; and Gappa must refuse rounding_error.g's goal at a quarter
        of kFastSinError, below the error it reaches.  Fails on silence,
        on any status but 0 (but the refusal's) and on any warning.
    prove.py model PROGRAM [LAUNCHER...]
        evaluates fast_sin.g's assignments exactly at every tabulated
        argument and compares hi and lo, bit for bit, with those of the
        compiled fast_sin that PROGRAM (tests/fast_sin_values.cpp) prints,
        and fast_sin_decides' verdict on it; and checks, exactly, that
        where the decision takes an estimate every real within
        kFastSinError |hi| of hi + lo rounds to hi: at each tabulated
        argument's estimate and at those near the decision's edges.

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
    # fast_sin_decides, whose margin e2 = margin kFastSinError |hi| the
    # model check takes from here.
    decision = re.search(
        r"bool fast_sin_decides\(DoubleDouble estimate\) \{\s*"
        r"const double e2 = (\d+\.\d*) \* kFastSinError \* "
        r"std::fabs\(estimate\.hi\);[^\n]*\s*"
        r"return estimate\.hi \+ \(estimate\.lo \+ e2\) == estimate\.hi &&\s*"
        r"estimate\.hi \+ \(estimate\.lo - e2\) == estimate\.hi;\s*\}", cpp)
    if not decision:
        fail("sine.cpp's fast_sin_decides is not hi + (lo -/+ e2) against hi "
             "with e2 = margin * kFastSinError * |hi|, as the model has it")
    c["margin"] = float(decision.group(1))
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


def run(command, text: str):
    """Runs a prover on text: its status and all it printed."""
    done = subprocess.run(command, input=text, capture_output=True,
                          text=True, check=False)
    return done.returncode, done.stdout + done.stderr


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


def comments_blanked(text: str) -> str:
    return re.sub(r"#[^\n]*", lambda m: " " * len(m.group()), text)


def number(text: str) -> fractions.Fraction:
    """A bound as the scripts write it (hexadecimal or an integer)."""
    text = text.strip()
    return fractions.Fraction(float.fromhex(text)) if "0x" in text \
        else fractions.Fraction(int(text))


def asking_bounds(script: str, text: str):
    """text's goal, each of whose properties is `E in [a, b]`, with each E
    also asked as `E in ?`: Gappa prints nothing for a property it proves,
    but the bound it reaches for a question.  Returns the text and the
    properties as (E, a, b)."""
    goals = list(re.finditer(r"->([^{}]*)\}", comments_blanked(text)))
    if len(goals) != 1:
        fail(f"{script}: {len(goals)} goals, where one is expected")
    properties = []
    for part in goals[0].group(1).split("/\\"):
        found = re.fullmatch(r"\s*(.*?)\s+in\s+\[([^,\]]+),([^\]]+)\]\s*",
                             part, re.S)
        if not found:
            fail(f"{script}: not a property E in [a, b]: {part.strip()}")
        properties.append((" ".join(found.group(1).split()),
                           number(found.group(2)), number(found.group(3))))
    end = goals[0].end() - 1  # the goal's closing brace
    asked = "".join(f" /\\ {e} in ?" for e, _, _ in properties)
    return text[:end] + asked + "\n" + text[end:], properties


def gappa_number(text: str) -> fractions.Fraction:
    """One of Gappa's exact numbers: an integer, or m b e for m 2^e."""
    found = re.fullmatch(r"(-?\d+)(?:b([-+]?\d+))?", text)
    if not found:
        fail(f"gappa printed a bound that is not a number: {text}")
    return fractions.Fraction(int(found.group(1))) \
        * fractions.Fraction(2) ** int(found.group(2) or 0)


def reached(out: str) -> dict:
    """The bounds Gappa printed after Results:, by expression."""
    bounds = {}
    approximation = r"(?: \{[^}]*\})?"
    for found in re.finditer(rf"^  (.*) in \[(\S+){approximation}, "
                             rf"(\S+){approximation}\]$", out, re.M):
        bounds[found.group(1)] = (gappa_number(found.group(2)),
                                  gappa_number(found.group(3)))
    return bounds


def power(v: fractions.Fraction) -> str:
    return "0" if v == 0 else \
        f"{'-' if v < 0 else ''}2^{math.log2(abs(v)):.2f}"


def prove(gappa: str, sollya: str) -> None:
    c = constants()
    domain = {"tiny": c["kTiny"], "domain": c["kSinDomain"]}
    status, out = run([sollya], definitions(c, "sollya") + "".join(
        f"{k} = {v.hex()}!;\n" for k, v in domain.items())
        + (HERE / "method_error.sollya").read_text(encoding="utf-8"))
    # Its one line must be the bound: a warning, an error or nothing fails.
    found = re.fullmatch(rf"\s*({HEX})\s*", out)
    if status != 0 or not found:
        fail(f"sollya ({sollya}) gave no method error (status {status}), "
             f"where its output must be one number; it printed: "
             f"{out.strip() or 'nothing'}")
    method = float.fromhex(found.group(1))
    if not 0 < method < c["kFastSinError"]:
        fail(f"sollya ({sollya}) gave the method error {method!r}, outside "
             "(0, kFastSinError)")
    print(f"method error (Sollya): {method:.3g} = 2^{math.log2(method):.2f}",
          flush=True)

    rounding = {"TINY": c["kTiny"].hex(), "DOMAIN": c["kSinDomain"].hex(),
                "METHOD_ERROR": method.hex(),
                "FAST_SIN_ERROR": c["kFastSinError"].hex()}
    jobs = [
        # The goal that must fail, first: a quarter of kFastSinError,
        # below the error Gappa reaches.  A Gappa that proves it proves
        # anything, as it does from contradictory hypotheses.
        ("rounding_error.g",
         dict(rounding, FAST_SIN_ERROR=(c["kFastSinError"] / 4).hex())),
        ("rounding_error.g", rounding)]
    low = c["kTiny"]
    while low < c["kSinDomain"]:
        high = min(2 * low, c["kSinDomain"])
        jobs.append(("preconditions.g", {"LOW": low.hex(), "HIGH": high.hex()}))
        low = high

    def attempt(job):
        text, properties = asking_bounds(job[0], gappa_input(c, *job))
        return properties, *run([gappa], text)

    def refused(name, properties, status, out):
        """Gappa's own report that it could not prove exactly that
        property, and the bound it did reach, above the goal."""
        (goal, _, quarter), = properties
        unproved = re.findall(r"^\s+BND\((.*)\), best: ", out, re.M)
        best = reached(out).get(goal)
        if status == 0 or "some properties were not satisfied" not in out \
                or unproved != [goal] or best is None \
                or max(map(abs, best)) <= quarter:
            fail(f"gappa ({gappa}) did not refuse the goal it must not "
                 f"prove, {goal} within kFastSinError / 4 = "
                 f"{power(quarter)}, below the error it reaches, on {name} "
                 f"(status {status}); it printed:\n{out.strip()}")
        return (f"and Gappa refused {goal} within kFastSinError / 4, "
                f"[{power(-quarter)}, {power(quarter)}]: it reached "
                f"[{power(best[0])}, {power(best[1])}]")

    lines = {}

    def proved(name, properties, status, out):
        """Gappa's bound reached for each property, inside the goal."""
        bounds = reached(out)
        extra = [line for line in out.splitlines()
                 if line.strip() and line != "Results:"
                 and not re.match(r"  .* in \[", line)]
        if status != 0 or extra:
            fail(f"gappa ({gappa}) did not prove what {name} claims, or "
                 f"warned (status {status}):\n{out.strip()}")
        for expression, a, b in properties:
            low, high = bounds.get(expression, (None, None))
            if low is None or not a <= low <= high <= b:
                fail(f"gappa ({gappa}) did not show {expression} in "
                     f"[{power(a)}, {power(b)}] on {name}; it printed:\n"
                     f"{out.strip()}")
            key = (name.split()[0], expression)
            if key in lines:
                low, high = min(low, lines[key][2]), max(high, lines[key][3])
            lines[key] = (a, b, low, high)

    # As many provers at once as this process may use CPUs; each result
    # checked as it comes, in order, and the rest dropped at the first
    # that fails.
    cpus = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") \
        else os.cpu_count() or 1
    pool = concurrent.futures.ThreadPoolExecutor(cpus)
    try:
        for index, ((script, fill), (properties, status, out)) in enumerate(
                zip(jobs, pool.map(attempt, jobs))):
            name = f"{script} {' '.join(f'{k}={v}' for k, v in fill.items())}"
            if not out.strip():
                fail(f"gappa ({gappa}) printed nothing on {name} (status "
                     f"{status}): silence is not a proof, Gappa prints the "
                     "bound it reaches for each property asked")
            if index == 0:
                refusal = refused(name, properties, status, out)
            else:
                proved(name, properties, status, out)
    finally:
        pool.shutdown(cancel_futures=True)
    print(f"Gappa's bounds reached, each within its goal (preconditions.g: "
          f"over all {len(jobs) - 2} binades of [kTiny, kSinDomain]):")
    for (script, expression), (a, b, low, high) in lines.items():
        print(f"  {script}: {expression} in [{power(low)}, {power(high)}], "
              f"goal [{power(a)}, {power(b)}]")
    print(refusal)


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


def decides(c: dict, hi: float, lo: float) -> bool:
    """fast_sin_decides as sine.cpp has it, each operation rounded to the
    nearest double: e2 = margin kFastSinError |hi|, then hi + (lo + e2) and
    hi + (lo - e2) against hi.  In Python's floats, which are doubles
    rounded once per operation (rounds_once checks it), as the code's are:
    the same operations, five times quicker than with fractions."""
    e2 = c["margin"] * c["kFastSinError"] * abs(hi)
    return hi + (lo + e2) == hi and hi + (lo - e2) == hi


def rounds_once() -> None:
    """Python's floats must be IEEE doubles, each operation rounded once to
    nearest, for decides to model the code: 1 + (2^-53 + 2^-64) lies just
    above the midpoint between 1 and 1 + 2^-52, so it rounds up, where a
    sum first rounded to 64 bits (the x87 unit's) lands on the midpoint
    and rounds to even, to 1."""
    if sys.float_info.mant_dig != 53 or sys.float_info.rounds != 1 \
            or 1.0 + (2.0 ** -53 + 2.0 ** -64) != 1.0 + 2.0 ** -52:
        fail("this Python's floats are not doubles rounded once per "
             "operation to nearest, which the model of fast_sin_decides "
             "needs")


def sound(c: dict, hi: float, lo: float) -> bool:
    """Whether every real within kFastSinError |hi| of hi + lo rounds to
    hi: both ends do (float() of a Fraction rounds correctly), and so,
    rounding being monotonic, does everything between."""
    F = fractions.Fraction
    e = F(c["kFastSinError"]) * abs(F(hi))
    return all(float(F(hi) + F(lo) + s * e) == hi for s in (1, -1))


def near_the_edges(c: dict, hi: float) -> list:
    """The estimates {hi, lo} (hi + lo rounding to hi) with lo among the
    5 doubles about where lo + e2 or lo - e2 reaches the midpoint beside
    hi on that side, from 2 nearer hi to 2 farther: those the decision
    barely takes or barely refuses, its verdict turning among them."""
    e2 = c["margin"] * c["kFastSinError"] * abs(hi)
    los = []
    for half_gap in ((math.nextafter(hi, math.inf) - hi) / 2,
                     (math.nextafter(hi, -math.inf) - hi) / 2):
        lo = half_gap - math.copysign(e2, half_gap)
        for _ in range(2):
            lo = math.nextafter(lo, -half_gap)
        for _ in range(5):
            if float(fractions.Fraction(hi) + fractions.Fraction(lo)) == hi:
                los.append(lo)
            lo = math.nextafter(lo, half_gap)
    return los


def check_model(command) -> None:
    rounds_once()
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
    if len(lines) != 3 * len(xs):
        fail(f"{command[-1]} printed {len(lines)} values for {len(xs)} x, "
             "where it prints hi, lo and the decision for each")
    evaluate = evaluator(c)
    taken = {True: 0, False: 0}  # the estimates near the edges, by verdict
    for i, x in enumerate(xs):
        env = evaluate(x)
        for j, name in enumerate(("hi", "lo")):
            ours = bits(float(env[name]))
            if ours != lines[3 * i + j]:
                fail(f"at x = {x.hex()}: fast_sin's {name} has bits "
                     f"{lines[3 * i + j]}, fast_sin.g's {ours}: the code "
                     "and its model differ")
        hi, lo = float(env["hi"]), float(env["lo"])
        if lines[3 * i + 2] != str(int(decides(c, hi, lo))):
            fail(f"at x = {x.hex()}: fast_sin_decides gives "
                 f"{lines[3 * i + 2]}, its model here the other: the code "
                 "and its model differ")
        # The decision's soundness: where it takes an estimate, every real
        # within kFastSinError |hi| of hi + lo rounds to hi.  At fast_sin's
        # own estimate, and at those it barely takes or refuses.
        for j, estimate_lo in enumerate([lo] + near_the_edges(c, hi)):
            verdict = decides(c, hi, estimate_lo)
            if j > 0:
                taken[verdict] += 1
            if verdict and not sound(c, hi, estimate_lo):
                fail(f"at hi = {hi.hex()}, lo = {estimate_lo.hex()}: "
                     "fast_sin_decides takes the estimate, but a real within "
                     "kFastSinError |hi| of hi + lo rounds to another double")
    if not taken[True] or not taken[False]:
        fail(f"of the estimates near the decision's edges, {taken[True]} "
             f"taken and {taken[False]} refused: they do not straddle it")
    print(f"fast_sin.g gives fast_sin's hi and lo, bit for bit, and "
          f"fast_sin_decides' verdict, at all {len(xs)} tabulated arguments "
          f"in the domain, both signs; each estimate the decision takes "
          f"there, and {taken[True]} of {sum(taken.values())} near its edges "
          f"(each tabulated hi, lo within 2 doubles of the margin's reach), "
          f"has every real within kFastSinError |hi| rounding to hi")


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
