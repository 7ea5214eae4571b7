#!/usr/bin/env python3
"""fast_sin's error bound, machine-checked and held against measurement,
and its model checked against the compiled code.

    prove.py prove --gappa GAPPA --sollya SOLLYA PROGRAM
        method_error.sollya, then rounding_error.g and preconditions.g,
        this over [kTiny, kSinDomain] in two pieces.  Passes only on
        the provers' own evidence: Sollya's one number, and for each
        property of each goal the bound Gappa reports reaching, inside the
        goal; and Gappa must refuse rounding_error.g's goal at a quarter
        of kFastSinError, below the error it reaches.  Fails on silence,
        on any status but 0 (but the refusal's) and on any warning.  Each
        claim is held against an exact computation: the series of both
        scripts against the code's, term for term; Sollya's method error
        against the series' own error at a few arguments; Gappa's bound
        against the largest error of fast_sin measured.
    prove.py model PROGRAM [LAUNCHER...]
        evaluates fast_sin.g's assignments exactly at every tabulated
        argument and compares hi and lo, bit for bit, with those of the
        compiled fast_sin, and fast_sin_decides' verdicts with those of
        its model, at those estimates and at those near the decision's
        edges; and checks, exactly, that where the decision takes an
        estimate every real within kFastSinError |hi| of hi + lo rounds to
        hi.

PROGRAM is tests/fast_sin_values.cpp built, run through LAUNCHER (an
emulator) where given: the constants, and what fast_sin and
fast_sin_decides compute, come from what the compiler made of the code.
Each coefficient must be the one its comment states: (-1)^k / (2k+1)!
rounded to nearest (a_1 .. a_3 as that and the rest rounded to nearest).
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

F = fractions.Fraction
HERE = pathlib.Path(__file__).resolve().parent
TABLES = HERE.parents[2] / "tests" / "data"
HEX = r"-?0x[0-9a-fA-F.]+p[-+]?\d+"
# The arguments where fast_sin errs most, at the domain's end, measured
# beside the tabulated ones: evenly spaced in [1, kSinDomain].
SWEEP = 20000
# Where preconditions.g's domain is cut in two (2^-13, between kTiny = 2^-26
# and kSinDomain = 1.1 as the exponents go).
PRECONDITIONS_SPLIT = 2.0 ** -13


def fail(message: str) -> None:
    sys.exit(f"prove.py: {message}")


def bits(v: float) -> str:
    return f"{struct.unpack('<Q', struct.pack('<d', v))[0]:016x}"


def from_bits(text: str) -> float:
    return struct.unpack("<d", struct.pack("<Q", int(text, 16)))[0]


def power(v) -> str:
    return "0" if v == 0 else \
        f"{'-' if v < 0 else ''}2^{math.log2(abs(v)):.2f}"


def run(tool: str, command, text: str):
    """Runs a program on text: its status and all it printed."""
    try:
        done = subprocess.run(command, input=text, capture_output=True,
                              text=True, check=False)
    except OSError as error:
        fail(f"{tool} ({command[0]}) could not be started: {error.strerror}")
    return done.returncode, done.stdout + done.stderr


def ask(program, mode: str, lines) -> list:
    """What PROGRAM (a command) prints in `mode` for the lines given."""
    status, out = run("fast_sin_values", program + [mode],
                      "".join(line + "\n" for line in lines))
    if status != 0:
        fail(f"{' '.join(program)} {mode} ended with status {status}: "
             f"{out.strip()}")
    return out.split("\n")[:-1]


def coefficient_names() -> list:
    return [f"a{k}{part}" for k in (1, 2, 3) for part in "hl"] \
        + [f"a{k}" for k in range(4, 12)]


def constants(program) -> dict:
    """The coefficients, kTiny, kSinDomain, kFastSinError and
    kDecisionMargin as the compiled code has them; each coefficient
    checked against its definition."""
    c = {}
    for line in ask(program, "constants", []):
        name, _, value = line.partition(" ")
        c[name] = from_bits(value)
    wanted = coefficient_names() \
        + ["kTiny", "kSinDomain", "kFastSinError", "kDecisionMargin"]
    if list(c) != wanted:
        fail(f"{' '.join(program)} constants printed {' '.join(c)}, where "
             f"the proof's model takes {' '.join(wanted)}")
    for k in range(1, 12):
        exact = F((-1) ** k, math.factorial(2 * k + 1))
        hi = float(exact)  # correctly rounded
        expected = {f"a{k}h": hi, f"a{k}l": float(exact - F(hi))} \
            if k <= 3 else {f"a{k}": hi}
        for name, value in expected.items():
            if c[name] != value:
                fail(f"the code's {name} is {c[name].hex()}, not "
                     f"{value.hex()}, (-1)^{k}/{2 * k + 1}! as its comment "
                     "says")
    return c


def definitions(c: dict, language: str) -> str:
    end = "!;" if language == "sollya" else ";"
    return "".join(f"{name} = {c[name].hex()}{end}\n"
                   for name in coefficient_names())


def comments_blanked(text: str) -> str:
    """Gappa's comments (#) and Sollya's (//) blanked out."""
    return re.sub(r"(#|//)[^\n]*", lambda m: " " * len(m.group()), text)


class Polynomial:
    """A polynomial in x with rational coefficients, by power: what a
    script's series is, term for term."""

    def __init__(self, terms: dict):
        self.terms = {k: v for k, v in terms.items() if v != 0}

    @staticmethod
    def of(v) -> "Polynomial":
        return v if isinstance(v, Polynomial) else Polynomial({0: F(v)})

    def __add__(self, other):
        other = Polynomial.of(other)
        return Polynomial({k: self.terms.get(k, 0) + other.terms.get(k, 0)
                           for k in self.terms.keys() | other.terms.keys()})

    def __mul__(self, other):
        other = Polynomial.of(other)
        product = {}
        for i, a in self.terms.items():
            for j, b in other.terms.items():
                product[i + j] = product.get(i + j, 0) + a * b
        return Polynomial(product)

    __radd__ = __add__
    __rmul__ = __mul__

    def __pow__(self, n: int):
        result = Polynomial.of(1)
        for _ in range(n):
            result = result * self
        return result


def the_codes_series(c: dict) -> Polynomial:
    """x S(z), S(z) = 1 + a_1 z + ... + a_11 z^11, the code's
    coefficients exactly (a_1 .. a_3 as hi + lo)."""
    return Polynomial({0: F(0), 1: F(1)} | {
        2 * k + 1: F(c[f"a{k}h"]) + F(c[f"a{k}l"]) if k <= 3 else F(c[f"a{k}"])
        for k in range(1, 12)})


def series(c: dict, script: str, name: str) -> Polynomial:
    """What `name` denotes in the script, as a polynomial in x: its
    definition `name = expression;` with the code's constants, x, and
    the definitions of the other names it uses put in."""
    text = comments_blanked((HERE / script).read_text(encoding="utf-8"))
    defined = dict(re.findall(r"^(\w+) = ([^;]*);", text, re.M))

    def value(n: str):
        if n == "x":
            return Polynomial({1: F(1)})
        if n in c:
            return Polynomial.of(c[n])
        if n not in defined:
            fail(f"{script}: {n}, in its series, is not defined")
        expression = defined[n]
        names = {m: value(m) for m in re.findall(r"[A-Za-z_]\w*", expression)}
        try:
            return Polynomial.of(eval(  # pylint: disable=eval-used
                expression.replace("^", "**"), {"__builtins__": {}}, names))
        except (SyntaxError, TypeError) as error:
            fail(f"{script}: {n} = {' '.join(expression.split())} is not a "
                 f"polynomial in x of +, * and ^: {error}")
    return value(name)


def check_series(c: dict) -> None:
    """Each script's series, the one Sollya bounds against sin x and the
    one Gappa takes Sollya's bound for, is the code's, term for term."""
    code = the_codes_series(c)
    for script, name in (("method_error.sollya", "p"),
                         ("rounding_error.g", "P")):
        theirs = series(c, script, name)
        for k in sorted(code.terms.keys() | theirs.terms.keys()):
            if theirs.terms.get(k, 0) != code.terms.get(k, 0):
                fail(f"{script}'s series {name} is not the code's: its term "
                     f"in x^{k} is {float(theirs.terms.get(k, 0))!r} x^{k}, "
                     f"the code's {float(code.terms.get(k, 0))!r} x^{k}")


def sine_bounds(x: float, scale: int = 256):
    """Fractions low < sin |x| < high, from the series in integers: each
    term x^(2k+1)/(2k+1)! times 2^scale rounded down, from the one before
    by one multiplication and one division (x^2 / (2k (2k+1)) < 1/4 for
    |x| <= 1.1, so each ends less than 4/3 below its term), until one is
    zero.  The terms alternate and decrease, so the sum of those left out
    is below the last, and the sum taken is within 4/3 of a unit per term
    of sin |x| 2^scale."""
    m, d = abs(x).as_integer_ratio()  # |x| = m / d, d a power of two
    term = m * 2 ** scale // d  # exact: 2^scale is finer than x's last bit
    total, k = 0, 0
    while term:
        total += -term if k % 2 else term
        k += 1
        term = term * m * m // (d * d * (2 * k) * (2 * k + 1))
    slack = 2 * (k + 1)
    return F(total - slack, 2 ** scale), F(total + slack, 2 ** scale)


def distance_at_least(v: F, x: float) -> F:
    """How far v lies from sin |x| at least."""
    low, high = sine_bounds(x)
    return max(low - v, v - high, F(0))


def tabulated_arguments(c: dict) -> list:
    """Every tabulated argument whose magnitude lies in [kTiny,
    kSinDomain], at both signs, in order."""
    xs = set()
    for table in sorted(TABLES.glob("sine_*.inc")):
        for text in re.findall(rf"^\{{({HEX}),", table.read_text(), re.M):
            x = abs(float.fromhex(text))
            if c["kTiny"] <= x <= c["kSinDomain"]:
                xs.update((x, -x))
    xs = sorted(xs)
    if len(xs) < 3000:
        fail(f"only {len(xs)} tabulated arguments found in {TABLES}")
    return xs


def check_method_error(c: dict, method: float, sollya: str) -> str:
    """Sollya's bound, relative to the polynomial, against the series'
    error at the domain's ends and between, exactly."""
    code = the_codes_series(c)
    worst = (F(0), None)
    for x in (c["kSinDomain"], 1.0, 0.75, 0.5, 0.25, 2.0 ** -10, c["kTiny"]):
        p = sum(v * F(x) ** k for k, v in code.terms.items())
        error = distance_at_least(p, x) / p
        if error > method:
            fail(f"sollya ({sollya}) gave the method error {power(method)}, "
                 f"below the series' exact error at x = {x!r}: "
                 f"{power(error)}")
        worst = max(worst, (error, x))
    return f"at least the exact error at x = {worst[1]!r}, {power(worst[0])}"


def largest_error(c: dict, program) -> tuple:
    """The largest relative error of the compiled fast_sin, |hi + lo -
    sin x| / |hi|, exactly, at every tabulated argument and at those of
    the sweep: (error, x, how many arguments)."""
    xs = tabulated_arguments(c)
    xs += [1.0 + (c["kSinDomain"] - 1.0) * i / (SWEEP - 1)
           for i in range(SWEEP)]
    out = ask(program, "fast_sin", [bits(x) for x in xs])
    worst = (F(0), None)
    for i, x in enumerate(xs):
        hi, lo = from_bits(out[3 * i]), from_bits(out[3 * i + 1])
        error = distance_at_least(abs(F(hi) + F(lo)), x) / abs(F(hi))
        worst = max(worst, (error, x))
    return (*worst, len(xs))


def number(text: str) -> F:
    """A bound as the scripts write it (hexadecimal or an integer)."""
    text = text.strip()
    return F(float.fromhex(text)) if "0x" in text else F(int(text))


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


def gappa_input(c: dict, script: str, fill: dict) -> str:
    """The constants, the model, the script with its @...@ filled, and a
    hint for each exact step v = e - w of the model (w = rnd(e)): that v
    is w's rounding error, which Gappa does not see from e - w."""
    text = (HERE / script).read_text(encoding="utf-8")
    for key, value in fill.items():
        text = text.replace(f"@{key}@", value)
    if re.search(r"@[A-Z_]+@", text):
        fail(f"{script}: a placeholder left unfilled")
    model = (HERE / "fast_sin.g").read_text(encoding="utf-8")
    exact = re.findall(r"^(\w+) = (.*) - (\w+);", model, re.M)
    hints = "".join(f"{v} -> -({w} - ({e}));\n" for v, e, w in exact)
    return definitions(c, "gappa") + model + text + hints


def gappa_number(gappa: str, text: str) -> F:
    """One of Gappa's exact numbers: an integer, or m b e for m 2^e."""
    found = re.fullmatch(r"(-?\d+)(?:b([-+]?\d+))?", text)
    if not found:
        fail(f"gappa ({gappa}) printed a bound that is not a number: {text}")
    return F(int(found.group(1))) * F(2) ** int(found.group(2) or 0)


def reached(gappa: str, out: str) -> dict:
    """The bounds Gappa printed after Results:, by expression."""
    bounds = {}
    approximation = r"(?: \{[^}]*\})?"
    for found in re.finditer(rf"^  (.*) in \[(\S+){approximation}, "
                             rf"(\S+){approximation}\]$", out, re.M):
        bounds[found.group(1)] = (gappa_number(gappa, found.group(2)),
                                  gappa_number(gappa, found.group(3)))
    return bounds


def method_error(c: dict, sollya: str) -> float:
    """Sollya's bound on the series' error, relative to the polynomial."""
    domain = {"tiny": c["kTiny"], "domain": c["kSinDomain"]}
    status, out = run("sollya", [sollya], definitions(c, "sollya") + "".join(
        f"{k} = {v.hex()}!;\n" for k, v in domain.items())
        + (HERE / "method_error.sollya").read_text(encoding="utf-8"))
    if status != 0:
        fail(f"sollya ({sollya}) ended with status {status}; it printed: "
             f"{out.strip() or 'nothing'}")
    # Its one line must be the bound: a warning, an error or nothing fails.
    found = re.fullmatch(rf"\s*({HEX})\s*", out)
    if not found:
        fail(f"sollya ({sollya}) gave no method error, where its output must "
             f"be one number; it printed: {out.strip() or 'nothing'}")
    method = float.fromhex(found.group(1))
    if not 0 < method < c["kFastSinError"]:
        fail(f"sollya ({sollya}) gave the method error {method!r}, outside "
             "(0, kFastSinError)")
    return method


def refused(gappa: str, name: str, properties, status: int, out: str) -> str:
    """Gappa's own report that it could not prove exactly that property,
    and the bound it did reach, above the goal."""
    (goal, _, quarter), = properties
    if status == 0:
        fail(f"gappa ({gappa}) proved the goal it must not prove, {goal} "
             f"within kFastSinError / 4 = {power(quarter)}, below the error "
             f"it reaches, on {name}: it proves anything, as from "
             f"contradictory hypotheses; it printed:\n{out.strip()}")
    unproved = re.findall(r"^\s+BND\((.*)\), best: ", out, re.M)
    if status != 1 or "some properties were not satisfied" not in out \
            or unproved != [goal]:
        fail(f"gappa ({gappa}) did not refuse {goal} alone, with status 1 "
             f"and \"some properties were not satisfied\", as Gappa does, on "
             f"{name} (status {status}); it printed:\n{out.strip()}")
    best = reached(gappa, out).get(goal)
    if best is None or max(map(abs, best)) <= quarter:
        fail(f"gappa ({gappa}) refused {goal} within {power(quarter)} on "
             f"{name} but reached no bound above that; it printed:\n"
             f"{out.strip()}")
    return (f"and Gappa refused {goal} within kFastSinError / 4, "
            f"[{power(-quarter)}, {power(quarter)}]: it reached "
            f"[{power(best[0])}, {power(best[1])}]")


def proved(gappa: str, name: str, properties, status: int, out: str) -> dict:
    """Gappa's bound reached for each property, inside the goal: (a, b,
    low, high) by expression."""
    if status != 0:
        fail(f"gappa ({gappa}) did not prove {name} (status {status}); it "
             f"printed:\n{out.strip()}")
    extra = [line for line in out.splitlines()
             if line.strip() and line != "Results:"
             and not re.match(r"  .* in \[", line)]
    if extra:
        fail(f"gappa ({gappa}) warned on {name}: {extra[0].strip()}; it "
             f"printed:\n{out.strip()}")
    bounds = reached(gappa, out)
    found = {}
    for expression, a, b in properties:
        if expression not in bounds:
            fail(f"gappa ({gappa}) printed no bound for {expression} on "
                 f"{name}; it printed:\n{out.strip()}")
        low, high = bounds[expression]
        if not a <= low <= high <= b:
            fail(f"gappa ({gappa}) reached [{power(low)}, {power(high)}] for "
                 f"{expression} on {name}, outside its goal [{power(a)}, "
                 f"{power(b)}]")
        found[expression] = (a, b, low, high)
    return found


def prove(gappa: str, sollya: str, program) -> None:
    c = constants(program)
    check_series(c)
    method = method_error(c, sollya)
    print(f"method error (Sollya): {method:.3g} = {power(method)}, "
          f"{check_method_error(c, method, sollya)}", flush=True)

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
    # The preconditions over [kTiny, kSinDomain] in two pieces, split at
    # PRECONDITIONS_SPLIT, for two provers at once: each proves its piece
    # whole in about the time of the rounding error (4 s here), where one
    # Gappa a binade took 27 runs of about 1 s each.
    if not c["kTiny"] < PRECONDITIONS_SPLIT < c["kSinDomain"]:
        fail(f"the preconditions' split {PRECONDITIONS_SPLIT!r} is not inside "
             f"[kTiny, kSinDomain] = [{c['kTiny']!r}, {c['kSinDomain']!r}]")
    for low, high in ((c["kTiny"], PRECONDITIONS_SPLIT),
                      (PRECONDITIONS_SPLIT, c["kSinDomain"])):
        jobs.append(("preconditions.g", {"LOW": low.hex(), "HIGH": high.hex()}))

    def attempt(job):
        text, properties = asking_bounds(job[0], gappa_input(c, *job))
        return properties, *run("gappa", [gappa], text)

    # As many provers at once as this process may use CPUs; each result
    # checked as it comes, in order, and the rest dropped at the first
    # that fails.  Meanwhile, fast_sin's errors are measured.
    cpus = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") \
        else os.cpu_count() or 1
    pool = concurrent.futures.ThreadPoolExecutor(cpus)
    lines = {}
    try:
        results = pool.map(attempt, jobs)
        measured, worst_x, arguments = largest_error(c, program)
        for index, ((script, fill), (properties, status, out)) in enumerate(
                zip(jobs, results)):
            name = f"{script} {' '.join(f'{k}={v}' for k, v in fill.items())}"
            if not out.strip():
                fail(f"gappa ({gappa}) printed nothing on {name} (status "
                     f"{status}): silence is not a proof, Gappa prints the "
                     "bound it reaches for each property asked")
            if index == 0:
                refusal = refused(gappa, name, properties, status, out)
                continue
            for expression, (a, b, low, high) in proved(
                    gappa, name, properties, status, out).items():
                key = (script, expression)
                if key in lines:
                    low = min(low, lines[key][2])
                    high = max(high, lines[key][3])
                lines[key] = (a, b, low, high)
            if index == 1:
                (goal, _, _), = properties
                reach = max(map(abs, lines[(script, goal)][2:]))
    finally:
        pool.shutdown(cancel_futures=True)
    if reach < measured:
        fail(f"gappa ({gappa}) reached {power(reach)} for {goal}, below the "
             f"error of fast_sin measured exactly at x = {worst_x!r}: "
             f"{power(measured)}")
    print(f"Gappa's bounds reached, each within its goal (preconditions.g: "
          f"over [kTiny, kSinDomain], in {len(jobs) - 2} pieces):")
    for (script, expression), (a, b, low, high) in lines.items():
        print(f"  {script}: {expression} in [{power(low)}, {power(high)}], "
              f"goal [{power(a)}, {power(b)}]")
    print(f"rounding_error.g's reach at least the largest error of fast_sin "
          f"measured exactly, {power(measured)} at x = {worst_x!r} (of "
          f"{arguments}: the tabulated arguments, and {SWEEP} in "
          f"[1, kSinDomain])")
    print(refusal)


def evaluator(c: dict):
    """fast_sin.g's assignments as a function of x, in exact rational
    arithmetic, rnd rounding to nearest double (float() of a Fraction is
    correctly rounded).  An exact step must give a double, as the code's
    error-free transformations do."""
    steps = []
    model = (HERE / "fast_sin.g").read_text(encoding="utf-8")
    for name, expr in re.findall(r"^(\w+) = (.*?);", model, re.M):
        code = re.sub(r"\b\d+\b", r"F(\g<0>)", expr).replace("rnd(", "R(")
        steps.append((name, compile(code, name, "eval"),
                      not expr.startswith("rnd(")))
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


def decides(c: dict, hi: float, lo: float) -> bool:
    """fast_sin_decides, each operation rounded to the nearest double:
    e2 = kDecisionMargin kFastSinError |hi|, then hi + (lo + e2) and
    hi + (lo - e2) against hi.  In Python's floats, which are doubles
    rounded once per operation (rounds_once checks it), as the code's are:
    the same operations, five times quicker than with fractions."""
    e2 = c["kDecisionMargin"] * c["kFastSinError"] * abs(hi)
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
    e = F(c["kFastSinError"]) * abs(F(hi))
    return all(float(F(hi) + F(lo) + s * e) == hi for s in (1, -1))


def near_the_edges(c: dict, hi: float) -> list:
    """The estimates {hi, lo} (hi + lo rounding to hi) with lo among the
    5 doubles about where lo + e2 or lo - e2 reaches the midpoint beside
    hi on that side, from 2 nearer hi to 2 farther: those the decision
    barely takes or barely refuses, its verdict turning among them."""
    e2 = c["kDecisionMargin"] * c["kFastSinError"] * abs(hi)
    los = []
    for half_gap in ((math.nextafter(hi, math.inf) - hi) / 2,
                     (math.nextafter(hi, -math.inf) - hi) / 2):
        lo = half_gap - math.copysign(e2, half_gap)
        for _ in range(2):
            lo = math.nextafter(lo, -half_gap)
        for _ in range(5):
            if float(F(hi) + F(lo)) == hi:
                los.append(lo)
            lo = math.nextafter(lo, half_gap)
    return los


def check_model(program) -> None:
    rounds_once()
    c = constants(program)
    xs = tabulated_arguments(c)
    lines = ask(program, "fast_sin", [bits(x) for x in xs])
    if len(lines) != 3 * len(xs):
        fail(f"{' '.join(program)} fast_sin printed {len(lines)} values for "
             f"{len(xs)} x, where it prints hi, lo and the decision for each")
    evaluate = evaluator(c)
    estimates = []  # (hi, lo, the compiled verdict or None)
    for i, x in enumerate(xs):
        env = evaluate(x)
        for j, name in enumerate(("hi", "lo")):
            ours = bits(float(env[name]))
            if ours != lines[3 * i + j]:
                fail(f"at x = {x.hex()}: fast_sin's {name} has bits "
                     f"{lines[3 * i + j]}, fast_sin.g's {ours}: the code "
                     "and its model differ")
        hi, lo = float(env["hi"]), float(env["lo"])
        estimates.append((hi, lo, lines[3 * i + 2]))
        estimates += [(hi, edge, None) for edge in near_the_edges(c, hi)]
    near = [e for e in estimates if e[2] is None]
    verdicts = iter(ask(program, "decides",
                        [f"{bits(hi)} {bits(lo)}" for hi, lo, _ in near]))
    taken = {True: 0, False: 0}  # the estimates near the edges, by verdict
    for hi, lo, compiled in estimates:
        verdict = decides(c, hi, lo)
        if compiled is None:
            compiled = next(verdicts, "nothing")
            taken[verdict] += 1
        if compiled != str(int(verdict)):
            fail(f"at hi = {hi.hex()}, lo = {lo.hex()}: fast_sin_decides "
                 f"gives {compiled}, its model {int(verdict)}: the code and "
                 "its model differ")
        # The decision's soundness: where it takes an estimate, every real
        # within kFastSinError |hi| of hi + lo rounds to hi.
        if verdict and not sound(c, hi, lo):
            fail(f"at hi = {hi.hex()}, lo = {lo.hex()}: fast_sin_decides "
                 "takes the estimate, but a real within kFastSinError |hi| "
                 "of hi + lo rounds to another double")
    if next(verdicts, None) is not None:
        fail(f"{' '.join(program)} decides printed more verdicts than the "
             f"{len(near)} estimates it was given")
    if not taken[True] or not taken[False]:
        fail(f"of the estimates near the decision's edges, {taken[True]} "
             f"taken and {taken[False]} refused: they do not straddle it")
    print(f"fast_sin.g gives fast_sin's hi and lo, bit for bit, at all "
          f"{len(xs)} tabulated arguments in the domain, both signs; "
          f"fast_sin_decides' model gives the compiled verdict there and at "
          f"{len(near)} estimates near its edges (each tabulated hi, lo "
          f"within 2 doubles of the margin's reach; {taken[True]} taken); "
          f"each estimate it takes has every real within kFastSinError |hi| "
          f"rounding to hi")


def main() -> None:
    args = sys.argv[1:]
    if len(args) == 6 and args[0] == "prove" and args[1] == "--gappa" \
            and args[3] == "--sollya":
        prove(args[2], args[4], [args[5]])
    elif len(args) >= 2 and args[0] == "model":
        check_model(args[2:] + [args[1]])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
