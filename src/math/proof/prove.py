#!/usr/bin/env python3
"""fast_sin's error bound, machine-checked and held against measurement,
and its model checked against the compiled code.

    prove.py prove --gappa GAPPA --sollya SOLLYA PROGRAM
        method_error.sollya, then rounding_error.g and preconditions.g,
        this over [kTiny, kSinDomain] in two pieces, then decision.g over
        the his preconditions.g reaches.  Passes only on the provers' own
        evidence: Sollya's domain and one number, and for each property of
        each goal the bound Gappa reports reaching, strictly inside the
        goal; each run's domain, as given and as the prover reports it,
        whole; and Gappa must refuse rounding_error.g's goal at a quarter
        of kFastSinError, below the error it reaches.  Fails on silence,
        on any status but 0 (but the refusal's) and on any warning.  Each
        claim is held against an exact computation: the series of both
        scripts against the code's, term for term; Sollya's method error
        against the series' own error at a few arguments; each reach of
        Gappa's against what it bounds, measured at every argument below.
    prove.py model PROGRAM [LAUNCHER...]
        evaluates fast_sin.g's assignments exactly at every argument that
        prove.py evaluates (the tabulated ones, the sweep near kSinDomain,
        the method error's) and compares hi and lo, bit for bit, with
        those of the compiled fast_sin; evaluates decision.g at those
        estimates, and fast_sin_decides' model in floats there and at those
        near the decision's edges, against the compiled verdicts; and
        checks, exactly, that where the decision takes an estimate every
        real within kFastSinError |hi| of hi + lo rounds to hi.

PROGRAM is tests/fast_sin_values.cpp built, run through LAUNCHER (an
emulator) where given: the constants, and what fast_sin and
fast_sin_decides compute, come from what the compiler made of the code.
Each coefficient must be the one its comment states: (-1)^k / (2k+1)!
rounded to nearest (a_1 .. a_3 as that and the rest rounded to nearest).
"""

import ast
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
# The bound on |lo| / |hi| of fast_sin's estimates that preconditions.g
# proves and decision.g takes: 2^-53 relative to hi + lo, a little above
# relative to hi.
LO_HI = 2.0 ** -53 + 2.0 ** -105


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


def method_points(c: dict) -> tuple:
    """Where the series is held against Sollya's bound."""
    return (c["kSinDomain"], 1.0, 0.75, 0.5, 0.25, 2.0 ** -10, c["kTiny"])


def arguments(c: dict) -> list:
    """Every argument at which prove.py evaluates fast_sin or its series,
    in order: the tabulated ones, both signs; SWEEP evenly spaced in [1,
    kSinDomain], where fast_sin errs most; and the method error's."""
    sweep = [1.0 + (c["kSinDomain"] - 1.0) * i / (SWEEP - 1)
             for i in range(SWEEP)]
    return sorted(set(tabulated_arguments(c)) | set(sweep)
                  | set(method_points(c)))


def fast_sin_at(program, xs: list) -> list:
    """What the compiled fast_sin gives at each x: (hi, lo, and whether
    fast_sin_decides takes the estimate, "1" or "0")."""
    out = ask(program, "fast_sin", [bits(x) for x in xs])
    if len(out) != 3 * len(xs):
        fail(f"{' '.join(program)} fast_sin printed {len(out)} values for "
             f"{len(xs)} x, where it prints hi, lo and the decision for each")
    return [(from_bits(out[3 * i]), from_bits(out[3 * i + 1]), out[3 * i + 2])
            for i in range(len(xs))]


def check_method_error(c: dict, method: float, sollya: str) -> str:
    """Sollya's bound, relative to the polynomial, against the series'
    error at the domain's ends and between, exactly."""
    code = the_codes_series(c)
    worst = (F(0), None)
    for x in method_points(c):
        p = sum(v * F(x) ** k for k, v in code.terms.items())
        error = distance_at_least(p, x) / p
        if error > method:
            fail(f"sollya ({sollya}) gave the method error {power(method)}, "
                 f"below the series' exact error at x = {x!r}: "
                 f"{power(error)}")
        worst = max(worst, (error, x))
    return f"at least the exact error at x = {worst[1]!r}, {power(worst[0])}"


def rounding_errors(xs: list, estimates: list) -> tuple:
    """The relative error of the compiled fast_sin, (hi + lo - sin x) / hi,
    at each x, exactly to within sine_bounds': the least value it
    certainly reaches up to and the greatest it certainly reaches down to,
    each with its x, as (value, x) pairs (low, high)."""
    low, high = (F(1), None), (F(-1), None)
    for x, (hi, lo, _) in zip(xs, estimates):
        s_low, s_high = sine_bounds(x)
        if x < 0:
            s_low, s_high = -s_high, -s_low
        v = F(hi) + F(lo)
        ends = sorted(((v - s_low) / F(hi), (v - s_high) / F(hi)))
        low = min(low, (ends[1], x))
        high = max(high, (ends[0], x))
    return low, high


def number(text: str) -> F:
    """A bound as the scripts write it (hexadecimal or an integer)."""
    text = text.strip()
    return F(float.fromhex(text)) if "0x" in text else F(int(text))


def properties_of(script: str, text: str, name: str) -> list:
    """The properties `E in [a, b]` of a conjunction, as (E, a, b)."""
    found = []
    for part in text.split("/\\"):
        one = re.fullmatch(r"\s*(.*?)\s+in\s+\[([^,\]]+),([^\]]+)\]\s*",
                           part, re.S)
        if not one:
            fail(f"{script}: not a property E in [a, b] in its {name}: "
                 f"{' '.join(part.split())}")
        found.append((" ".join(one.group(1).split()), number(one.group(2)),
                      number(one.group(3))))
    return found


# What each script's domain is, the hypothesis on it that it must have and
# the question prove.py asks of it; and what else it asks, beside the
# goal's properties.
DOMAIN_OF = {"rounding_error.g": "x", "preconditions.g": "x",
             "decision.g": "|hi|"}
QUESTIONS = {"preconditions.g": ["hi"]}


def asking_bounds(script: str, text: str):
    """text's goal, each of whose properties is `E in [a, b]`, with each E
    also asked as `E in ?`, and the domain and QUESTIONS too: Gappa prints
    nothing for a property it proves, but the bound it reaches for a
    question.  Returns the text, the goal's properties as (E, a, b), and
    the domain the hypotheses give, (a, b)."""
    goals = list(re.finditer(r"\{([^{}]*)->([^{}]*)\}", comments_blanked(text)))
    if len(goals) != 1:
        fail(f"{script}: {len(goals)} goals, where one is expected")
    properties = properties_of(script, goals[0].group(2), "goal")
    variable = DOMAIN_OF[script]
    given = [(a, b) for e, a, b in properties_of(
        script, goals[0].group(1), "hypotheses") if e == variable]
    if len(given) != 1:
        fail(f"{script}: its hypotheses bound {variable} {len(given)} times, "
             "where its domain is one interval")
    asked = [e for e, _, _ in properties] + [variable] + QUESTIONS.get(script, [])
    end = goals[0].end() - 1  # the goal's closing brace
    questions = "".join(f" /\\ {e} in ?" for e in asked)
    return text[:end] + questions + "\n" + text[end:], properties, given[0]


# The models the scripts are about, and what stands before a script's
# model: fast_sin's coefficients, or the decision's two constants.
MODEL_OF = {"rounding_error.g": "fast_sin.g", "preconditions.g": "fast_sin.g",
            "decision.g": "decision.g"}


def gappa_input(c: dict, script: str, fill: dict) -> str:
    """The constants, the model, the script with its @...@ filled, and a
    hint for each exact step v = e - w of the model (w = rnd(e)): that v
    is w's rounding error, which Gappa does not see from e - w."""
    text = (HERE / script).read_text(encoding="utf-8")
    for key, value in fill.items():
        text = text.replace(f"@{key}@", value)
    if re.search(r"@[A-Z_]+@", text):
        fail(f"{script}: a placeholder left unfilled")
    if MODEL_OF[script] == script:
        return "".join(f"{k} = {c[k].hex()};\n"
                       for k in ("kDecisionMargin", "kFastSinError")) + text
    model = (HERE / MODEL_OF[script]).read_text(encoding="utf-8")
    exact_steps = re.findall(r"^(\w+) = (.*) - (\w+);", model, re.M)
    hints = "".join(f"{v} -> -({w} - ({e}));\n" for v, e, w in exact_steps)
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


def interval(low, high) -> str:
    return f"[{float(low)!r}, {float(high)!r}]"


def gap(pieces, low: F, high: F):
    """The first part of [low, high] that no closed piece [a, b] covers,
    as text ("(a, b]"), or None."""
    at = low  # [low, at] is covered, but for `at` = low itself
    for a, b in sorted(pieces):
        if a > at:
            break
        at = max(at, b)
    else:
        a = None
    if at >= high:
        return None
    end = high if a is None or a > high else a
    return (f"{'[' if at == low else '('}{float(at)!r}, {float(end)!r}"
            f"{']' if end == high else ')'}")


def covers(tool: str, what: str, pieces, low: F, high: F, of: str) -> None:
    """Fails, naming the gap, unless the pieces cover [low, high]."""
    missing = gap(pieces, low, high)
    if missing:
        fail(f"{tool}: {what}, {' and '.join(interval(*p) for p in sorted(pieces))}, "
             f"{'leaves' if len(pieces) == 1 else 'leave'} {missing} of {of} = "
             f"{interval(low, high)} unproved")


def method_error(c: dict, sollya: str) -> float:
    """Sollya's bound on the series' error, relative to the polynomial,
    and the domain it bounded it over, as it reports it and as the script
    gives it: each must be [kTiny, kSinDomain]."""
    given = {"tiny": c["kTiny"], "domain": c["kSinDomain"]}
    script = (HERE / "method_error.sollya").read_text(encoding="utf-8")
    status, out = run("sollya", [sollya], definitions(c, "sollya") + "".join(
        f"{k} = {v.hex()}!;\n" for k, v in given.items()) + script)
    if status != 0:
        fail(f"sollya ({sollya}) ended with status {status}; it printed: "
             f"{out.strip() or 'nothing'}")
    # Its two lines must be the domain and the bound: a warning, an error
    # or nothing fails.
    found = re.fullmatch(rf"\s*({HEX}) ({HEX})\n({HEX})\s*", out)
    if not found:
        fail(f"sollya ({sollya}) gave no method error, where its output must "
             f"be the domain's ends on a line and one number; it printed: "
             f"{out.strip() or 'nothing'}")
    # The domain supnorm is given: d = [a; b], each a number or a name
    # defined above, and d the third argument of its one supnorm.
    text = comments_blanked(script)
    domain = re.findall(rf"^d = \[(\w+|{HEX}); (\w+|{HEX})\];", text, re.M)
    if len(domain) != 1 or text.count("supnorm(") != 1 \
            or "supnorm(p, sin(x), d, " not in text:
        fail("method_error.sollya: its domain is not d = [a; b], bounded by "
             "its one supnorm(p, sin(x), d, ...)")
    ends = [F(given[e]) if e in given else F(float.fromhex(e))
            for e in domain[0]]
    domain_low, domain_high = F(c["kTiny"]), F(c["kSinDomain"])
    covers("method_error.sollya", "its domain given", [tuple(ends)],
           domain_low, domain_high, "[kTiny, kSinDomain]")
    reported = tuple(F(float.fromhex(found.group(i))) for i in (1, 2))
    covers(f"sollya ({sollya})", "the domain it reports", [reported],
           domain_low, domain_high, "[kTiny, kSinDomain]")
    method = float.fromhex(found.group(3))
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


def proved(gappa: str, name: str, asked: list, status: int, out: str) -> dict:
    """Gappa's bound reached for each expression asked: (low, high) by
    expression."""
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
    for expression in asked:
        if expression not in bounds:
            fail(f"gappa ({gappa}) printed no bound for {expression} on "
                 f"{name}; it printed:\n{out.strip()}")
    return {e: bounds[e] for e in asked}


class Job:
    """One Gappa run: a script, its @...@ filled, what it was given and
    asked, and what it printed."""

    def __init__(self, c: dict, script: str, fill: dict):
        self.script = script
        self.name = f"{script} {' '.join(f'{k}={v}' for k, v in fill.items())}"
        self.text, self.properties, self.given = asking_bounds(
            script, gappa_input(c, script, fill))
        self.asked = [e for e, _, _ in self.properties] \
            + [DOMAIN_OF[script]] + QUESTIONS.get(script, [])
        self.status, self.out = None, ""

    def run(self, gappa: str) -> "Job":
        self.status, self.out = run("gappa", [gappa], self.text)
        return self


def goal_expressions(script: str) -> list:
    """The expressions of a script's goal, E of each E in [a, b]."""
    text = comments_blanked((HERE / script).read_text(encoding="utf-8"))
    goal = re.search(r"->([^{}]*)\}", text)
    if not goal:
        fail(f"{script}: no goal")
    return [" ".join(e.split()) for e in re.findall(
        r"(?:^|/\\)\s*(.*?)\s+in\s+\[", goal.group(1), re.S)]


def measured(script: str, model: "Model", expressions: list, points: list) -> dict:
    """Each expression's least and greatest value on the model at the
    points (each a dict of its inputs), exactly: ((least, where), (greatest,
    where)) by expression.  Found in floats first, a few roundings off at
    most, then exactly at every point whose float lies within 2^-40 of the
    least or the greatest: in Fractions throughout, this took most of the
    proof's time."""
    values = {e: quantity(script, e) for e in expressions}
    approximations = {e: [] for e in expressions}
    for inputs in points:
        env = model.evaluate(**inputs)
        for e, (_, approximate) in values.items():
            approximations[e].append(approximate(env))
    found = {}
    for e, (value, _) in values.items():
        near = approximations[e]
        ends = (min(near), max(near))
        window = 2.0 ** -40 * max(map(abs, ends)) + 2.0 ** -1000
        exact_values = [
            (value(model.evaluate(**inputs)),
             ", ".join(f"{k[:-1]} = {v!r}" if k == "x_" else f"{k[:-1]} = {v.hex()}"
                       for k, v in inputs.items()))
            for inputs, v in zip(points, near)
            if min(abs(v - end) for end in ends) <= window]
        found[e] = (min(exact_values), max(exact_values))
    return found


def measured_preconditions(c: dict, xs: list) -> dict:
    """What preconditions.g bounds, on fast_sin.g's model at each positive
    x: for each property of its goal and each question, ((least, where),
    (greatest, where))."""
    return measured("preconditions.g", Model(c, "fast_sin.g"),
                    goal_expressions("preconditions.g") + QUESTIONS["preconditions.g"],
                    [{"x_": x} for x in xs if x > 0])


def measured_decision(c: dict, estimates: list) -> dict:
    """What decision.g bounds, on its model at each estimate."""
    return measured("decision.g", Model(c, "decision.g"),
                    goal_expressions("decision.g"),
                    [{"hi_": hi, "lo_": lo} for hi, lo, _ in estimates])


def outward(low: F, high: F) -> tuple:
    """Doubles a <= low and b >= high, as hexadecimal."""
    a, b = float(low), float(high)
    if a > low:
        a = math.nextafter(a, -math.inf)
    if b < high:
        b = math.nextafter(b, math.inf)
    return a.hex(), b.hex()


def prove(gappa: str, sollya: str, program) -> None:
    c = constants(program)
    check_series(c)
    method = method_error(c, sollya)
    print(f"method error (Sollya): {method:.3g} = {power(method)}, over "
          f"[kTiny, kSinDomain], {check_method_error(c, method, sollya)}",
          flush=True)

    rounding = {"TINY": c["kTiny"].hex(), "DOMAIN": c["kSinDomain"].hex(),
                "METHOD_ERROR": method.hex(),
                "FAST_SIN_ERROR": c["kFastSinError"].hex()}
    jobs = [
        # The goal that must fail, first: a quarter of kFastSinError,
        # below the error Gappa reaches.  A Gappa that proves it proves
        # anything, as it does from contradictory hypotheses.
        Job(c, "rounding_error.g",
            dict(rounding, FAST_SIN_ERROR=(c["kFastSinError"] / 4).hex())),
        Job(c, "rounding_error.g", rounding)]
    # The preconditions over [kTiny, kSinDomain] in two pieces, split at
    # PRECONDITIONS_SPLIT, for two provers at once: each proves its piece
    # whole in about the time of the rounding error (4 s here), where one
    # Gappa a binade took 27 runs of about 1 s each.
    if not c["kTiny"] < PRECONDITIONS_SPLIT < c["kSinDomain"]:
        fail(f"the preconditions' split {PRECONDITIONS_SPLIT!r} is not inside "
             f"[kTiny, kSinDomain] = [{c['kTiny']!r}, {c['kSinDomain']!r}]")
    for low, high in ((c["kTiny"], PRECONDITIONS_SPLIT),
                      (PRECONDITIONS_SPLIT, c["kSinDomain"])):
        jobs.append(Job(c, "preconditions.g", {"LOW": low.hex(),
                                               "HIGH": high.hex(),
                                               "LO_HI": LO_HI.hex()}))

    # Each run's domain as given, before any runs: the rounding error's
    # (the goal that must fail too) whole, the preconditions' pieces
    # together.
    whole = (F(c["kTiny"]), F(c["kSinDomain"]), "[kTiny, kSinDomain]")
    for job in jobs[:2]:
        covers(job.script, f"its domain of x given on {job.name}", [job.given],
               *whole)
    covers("preconditions.g", "its domains of x given",
           [job.given for job in jobs[2:]], *whole)

    # As many provers at once as this process may use CPUs; each result
    # checked as it comes, in order, and the rest dropped at the first
    # that fails.  Meanwhile, what the goals bound is measured.
    cpus = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") \
        else os.cpu_count() or 1
    pool = concurrent.futures.ThreadPoolExecutor(cpus)
    reaches = {}  # (script, expression): [(low, high), ...], one a run
    goals = {}  # (script, expression): (a, b)
    reported = {}  # script: [(a, b), ...], its domain as Gappa reports it

    def take(job: Job) -> None:
        if not job.out.strip():
            fail(f"gappa ({gappa}) printed nothing on {job.name} (status "
                 f"{job.status}): silence is not a proof, Gappa prints the "
                 "bound it reaches for each property asked")
        bounds = proved(gappa, job.name, job.asked, job.status, job.out)
        for expression, a, b in job.properties:
            low, high = bounds[expression]
            if not a <= low <= high <= b:
                fail(f"gappa ({gappa}) reached [{power(low)}, {power(high)}] "
                     f"for {expression} on {job.name}, outside its goal "
                     f"[{power(a)}, {power(b)}]")
            goals[(job.script, expression)] = (a, b)
        for expression in job.asked:
            reaches.setdefault((job.script, expression), []).append(
                bounds[expression])
        reported.setdefault(job.script, []).append(bounds[DOMAIN_OF[job.script]])

    try:
        results = pool.map(lambda job: job.run(gappa), jobs)
        xs = arguments(c)
        estimates = fast_sin_at(program, xs)
        low_error, high_error = rounding_errors(xs, estimates)
        measured = {("preconditions.g", e): v
                    for e, v in measured_preconditions(c, xs).items()}
        measured.update({("decision.g", e): v for e, v in
                         measured_decision(c, estimates).items()})
        for index, job in enumerate(results):
            if index == 0:
                if not job.out.strip():
                    fail(f"gappa ({gappa}) printed nothing on {job.name} "
                         f"(status {job.status}): silence is not a proof, "
                         "Gappa prints the bound it reaches for each "
                         "property asked")
                refusal = refused(gappa, job.name, job.properties,
                                  job.status, job.out)
            else:
                take(job)
    finally:
        pool.shutdown(cancel_futures=True)

    # The decision over every hi that fast_sin gives on [kTiny,
    # kSinDomain], as preconditions.g reaches it, with its |lo| / |hi|.
    hi_low = min(low for low, _ in reaches[("preconditions.g", "hi")])
    hi_high = max(high for _, high in reaches[("preconditions.g", "hi")])
    if hi_low <= 0:
        fail(f"gappa ({gappa}) reached [{power(hi_low)}, {power(hi_high)}] "
             f"for hi over [kTiny, kSinDomain], not positive")
    decision_low, decision_high = outward(hi_low, hi_high)
    decision = Job(c, "decision.g", {"HI_LOW": decision_low,
                                     "HI_HIGH": decision_high,
                                     "LO_HI": LO_HI.hex(),
                                     "MARGIN": c["kDecisionMargin"].hex()})
    his = (hi_low, hi_high, "preconditions.g's reach of hi")
    covers("decision.g", "its domain of |hi| given", [decision.given], *his)
    take(decision.run(gappa))

    # Each script's domain as Gappa reports it, whole.
    for script, of in (("rounding_error.g", whole), ("preconditions.g", whole),
                       ("decision.g", his)):
        pieces = reported[script]
        covers(f"gappa ({gappa})", f"the domain{'s' if len(pieces) > 1 else ''} "
               f"of {DOMAIN_OF[script]} it reports on {script}", pieces, *of)

    # Each reach must hold what is measured, and lie strictly inside its
    # goal: a bound that only repeats the goal is not the prover's own.
    (goal, _, _), = jobs[1].properties
    measured[("rounding_error.g", goal)] = (low_error, high_error)
    for (script, expression), ((least, x_least), (most, x_most)) in measured.items():
        low = min(a for a, _ in reaches[(script, expression)])
        high = max(b for _, b in reaches[(script, expression)])
        if least < low or most > high:
            value, where = (least, x_least) if least < low else (most, x_most)
            at = where if isinstance(where, str) else f"x = {where!r}"
            fail(f"gappa ({gappa}) reached [{power(low)}, {power(high)}] for "
                 f"{expression} on {script}, which does not hold what it "
                 f"bounds, measured exactly at {at}: {power(value)}")
    for (script, expression), (a, b) in goals.items():
        for low, high in reaches[(script, expression)]:
            if not a < low <= high < b:
                fail(f"gappa ({gappa}) reached [{power(low)}, {power(high)}] "
                     f"for {expression} on {script}, not strictly inside its "
                     f"goal [{power(a)}, {power(b)}]: a bound at the goal's "
                     "own is not the prover's reach")

    print("Gappa's bounds reached, each strictly inside its goal and holding "
          "what is measured (preconditions.g: over [kTiny, kSinDomain], in "
          f"{len(jobs) - 2} pieces):")
    for (script, expression), (a, b) in goals.items():
        low = min(x for x, _ in reaches[(script, expression)])
        high = max(y for _, y in reaches[(script, expression)])
        print(f"  {script}: {expression} in [{power(low)}, {power(high)}], "
              f"goal [{power(a)}, {power(b)}]")
    print(f"each over its whole domain, as given and as Gappa reports it; "
          f"decision.g over |hi| in {interval(hi_low, hi_high)}")
    print(f"rounding_error.g's reach holds the error of fast_sin measured "
          f"exactly, from {power(low_error[0])} at x = {low_error[1]!r} to "
          f"{power(high_error[0])} at x = {high_error[1]!r} (at the {len(xs)} "
          f"arguments: the tabulated ones, {SWEEP} in [1, kSinDomain], and the "
          f"method error's)")
    print(refusal)


# Exact arithmetic on dyadic numbers m 2^e, (m, e) with m and e integers:
# what every value of the models is, five times quicker than Fraction
# (which reduces by a gcd at every step).  A literal of a script that is
# not dyadic (1.01, say) is a Fraction, and so is what it touches.

def dyadic(v: float) -> tuple:
    m, d = v.as_integer_ratio()  # d a power of two
    return m, 1 - d.bit_length()


def exact(v) -> F:
    if type(v) is not tuple:
        return v
    m, e = v
    return F(m << e) if e >= 0 else F(m, 1 << -e)


def normal(v: tuple) -> tuple:
    """(m, e) with m odd, or (0, 0): equal numbers, equal pairs."""
    m, e = v
    if not m:
        return 0, 0
    zeros = (m & -m).bit_length() - 1
    return m >> zeros, e + zeros


def d_add(a, b):
    if type(a) is tuple and type(b) is tuple:
        (m, e), (n, f) = a, b
        return (m + (n << (f - e)), e) if e <= f else (n + (m << (e - f)), f)
    return exact(a) + exact(b)


def d_neg(a):
    return (-a[0], a[1]) if type(a) is tuple else -a


def d_sub(a, b):
    return d_add(a, d_neg(b))


def d_mul(a, b):
    if type(a) is tuple and type(b) is tuple:
        return a[0] * b[0], a[1] + b[1]
    return exact(a) * exact(b)


def d_abs(a):
    return (abs(a[0]), a[1]) if type(a) is tuple else abs(a)


def rnd(a) -> tuple:
    """a rounded to the nearest double, ties to even: the significand cut
    to 53 bits here, and anything outside the normal range (or a Fraction)
    by float() of a Fraction, which rounds correctly."""
    if type(a) is tuple:
        m, e = a
        if not m:
            return 0, 0
        n = abs(m).bit_length()
        if -1021 <= n + e <= 1024:  # 2^-1022 <= |a| < 2^1024
            if n <= 53:
                return m, e
            shift = n - 53
            q = abs(m) >> shift
            rest = abs(m) - (q << shift)
            half = 1 << (shift - 1)
            if rest > half or (rest == half and q & 1):
                q += 1
            return (q if m > 0 else -q), e + shift
    return dyadic(float(exact(a)))


def is_double(a) -> bool:
    if type(a) is tuple:
        return normal(rnd(a)) == normal(a)
    return exact(rnd(a)) == a


def rounds_to(a, v: float) -> bool:
    """Whether a rounds to the double v."""
    return normal(rnd(a)) == normal(dyadic(v))


def to_float(a) -> float:
    return float(exact(rnd(a)))


# A Gappa number: hexadecimal, m b e, decimal or integer.
LITERAL = r"0x[0-9a-fA-F.]+p[-+]?\d+|\b\d+b[-+]?\d+\b|\b\d+(?:\.\d*)?(?:[eE][-+]?\d+)?\b"


def literal(text: str):
    if text.startswith("0x"):
        return dyadic(float.fromhex(text))
    if "b" in text:
        m, e = text.split("b")
        return int(m), int(e)
    value = F(text)
    return (value.numerator, 0) if value.denominator == 1 else value


class Arithmetic(ast.NodeTransformer):
    """An expression of +, -, *, rnd(...) and abs(...) turned into calls of
    the exact operations above."""
    OPERATIONS = {ast.Add: "d_add", ast.Sub: "d_sub", ast.Mult: "d_mul"}

    def visit_BinOp(self, node):
        self.generic_visit(node)
        if type(node.op) not in self.OPERATIONS:
            raise SyntaxError(f"{ast.unparse(node)}: not +, - or *")
        return ast.Call(ast.Name(self.OPERATIONS[type(node.op)], ast.Load()),
                        [node.left, node.right], [])

    def visit_UnaryOp(self, node):
        self.generic_visit(node)
        if not isinstance(node.op, ast.USub):
            raise SyntaxError(f"{ast.unparse(node)}: not a negation")
        return ast.Call(ast.Name("d_neg", ast.Load()), [node.operand], [])

    def visit_Call(self, node):
        self.generic_visit(node)
        name = getattr(node.func, "id", None)
        if name not in ("rnd", "abs") or len(node.args) != 1:
            raise SyntaxError(f"{ast.unparse(node)}: not rnd(e) or |e|")
        node.func = ast.Name("rnd" if name == "rnd" else "d_abs", ast.Load())
        return node


def compiled(script: str, expression: str, literals: list):
    """A Gappa expression as Python code over the exact values: its
    literals appended to `literals` and named by their place there (L0,
    L1, ...), |e| as abs(e)."""
    def name(found):
        literals.append(literal(found.group()))
        return f"L{len(literals) - 1}"
    text = re.sub(LITERAL, name, expression)
    text = re.sub(r"\|([^|]*)\|", r"abs(\1)", text)
    try:
        tree = Arithmetic().visit(ast.parse(text, mode="eval"))
    except SyntaxError as error:
        fail(f"{script}: {' '.join(expression.split())} cannot be evaluated "
             f"exactly: {error}")
    return compile(ast.fix_missing_locations(tree), script, "eval")


class Model:
    """A model (fast_sin.g, decision.g): its assignments in order, each
    `name = rnd(...)` rounded to the nearest double, each other an exact
    step, which must give a double, as the code's error-free
    transformations do; evaluated exactly at given inputs."""

    def __init__(self, c: dict, script: str):
        self.script = script
        self.steps = []
        self.base = {"d_add": d_add, "d_sub": d_sub, "d_mul": d_mul,
                     "d_neg": d_neg, "d_abs": d_abs, "rnd": rnd,
                     "__builtins__": {}}
        self.base.update({k: dyadic(v) for k, v in c.items()})
        text = comments_blanked((HERE / script).read_text(encoding="utf-8"))
        literals = []
        for name, expression in re.findall(r"^(\w+) = ([^;]*);", text, re.M):
            self.steps.append((name, compiled(script, expression, literals),
                               not expression.strip().startswith("rnd(")))
        self.base.update({f"L{i}": v for i, v in enumerate(literals)})

    def evaluate(self, **inputs) -> dict:
        env = dict(self.base, **{k: dyadic(v) for k, v in inputs.items()})
        for name, code, exact_step in self.steps:
            env[name] = eval(code, env)  # pylint: disable=eval-used
            if exact_step and not is_double(env[name]):
                at = ", ".join(f"{k} = {v.hex()}" for k, v in inputs.items())
                fail(f"{self.script}: at {at}, {name} is not a double")
        return env


def quantity(script: str, expression: str):
    """A property's expression (of /, |.| and the rest) as two functions of
    a model's values: in Fractions, exactly, and in floats (each value a
    double or near one, each operation rounded)."""
    text = re.sub(r"\|([^|]*)\|", r"abs(\1)", expression)
    code = compile(text, script, "eval")
    names = [n for n in code.co_names if n != "abs"]
    functions = {"__builtins__": {"abs": abs}}

    def value(env: dict) -> F:
        return eval(code, functions,  # pylint: disable=eval-used
                    {n: exact(env[n]) for n in names})

    def approximate(env: dict) -> float:
        return eval(code, functions,  # pylint: disable=eval-used
                    {n: math.ldexp(*env[n]) if type(env[n]) is tuple
                     else float(env[n]) for n in names})
    return value, approximate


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
    hi: both ends do, and so, rounding being monotonic, does everything
    between."""
    e = dyadic(c["kFastSinError"] * abs(hi))  # exact: a power of two
    v = d_add(dyadic(hi), dyadic(lo))
    return rounds_to(d_add(v, e), hi) and rounds_to(d_sub(v, e), hi)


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
            if rounds_to(d_add(dyadic(hi), dyadic(lo)), hi):
                los.append(lo)
            lo = math.nextafter(lo, half_gap)
    return los


def check_model(program) -> None:
    rounds_once()
    c = constants(program)
    xs = arguments(c)
    estimates = fast_sin_at(program, xs)
    # fast_sin.g against the compiled fast_sin, at every argument.
    model = Model(c, "fast_sin.g")
    for x, estimate in zip(xs, estimates):
        env = model.evaluate(x_=x)
        for name, compiled_value in zip(("hi", "lo"), estimate):
            ours = to_float(env[name])
            if bits(ours) != bits(compiled_value):
                fail(f"at x = {x.hex()} ({x!r}): fast_sin's {name} has bits "
                     f"{bits(compiled_value)}, fast_sin.g's {bits(ours)}: the "
                     "code and its model differ")
    # decision.g against the compiled fast_sin_decides, at each estimate.
    decision = Model(c, "decision.g")
    for hi, lo, compiled_verdict in estimates:
        env = decision.evaluate(hi_=hi, lo_=lo)
        verdict = rounds_to(env["above"], hi) and rounds_to(env["below"], hi)
        if compiled_verdict != str(int(verdict)):
            fail(f"at hi = {hi.hex()}, lo = {lo.hex()}: fast_sin_decides "
                 f"gives {compiled_verdict}, decision.g {int(verdict)}: the "
                 "code and its model differ")
    # The decision in floats (the same operations, quicker) against the
    # compiled, there and at the estimates near its edges, for each
    # tabulated hi; and its soundness, exactly, at each estimate it takes.
    tabulated = set(tabulated_arguments(c))
    near = [(hi, edge, None) for x, (hi, _, _) in zip(xs, estimates)
            if x in tabulated for edge in near_the_edges(c, hi)]
    verdicts = iter(ask(program, "decides",
                        [f"{bits(hi)} {bits(lo)}" for hi, lo, _ in near]))
    taken = {True: 0, False: 0}  # the estimates near the edges, by verdict
    for hi, lo, compiled_verdict in estimates + near:
        verdict = decides(c, hi, lo)
        if compiled_verdict is None:
            compiled_verdict = next(verdicts, "nothing")
            taken[verdict] += 1
        if compiled_verdict != str(int(verdict)):
            fail(f"at hi = {hi.hex()}, lo = {lo.hex()}: fast_sin_decides "
                 f"gives {compiled_verdict}, its model {int(verdict)}: the "
                 "code and its model differ")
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
          f"{len(xs)} arguments prove.py evaluates (the tabulated ones in "
          f"the domain, both signs; {SWEEP} in [1, kSinDomain]; the method "
          f"error's); decision.g gives fast_sin_decides' verdict at each of "
          f"those estimates, and its model in floats there and at {len(near)} "
          f"near its edges (each tabulated hi, lo within 2 doubles of the "
          f"margin's reach; {taken[True]} taken); each estimate it takes has every "
          f"real within kFastSinError |hi| rounding to hi")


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
