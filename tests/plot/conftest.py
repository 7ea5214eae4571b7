"""The fixtures of vemo-plot's tests, and their options:

    python3 -I -B -m pytest -p no:cacheprovider tests/plot [options]

--vemo-plot names another program to test than the tree's plot/vemo-plot
(a broken copy, to see these tests fail); --vemo-plot-configured and
--vemo-version, which CTest gives, the copy that CMake configured and the
version it must say.

The program is imported once, and run in this process (run_main) where
what a test checks is what it makes of its arguments and files; in a
child process forked from this one (forked) where the test acts on the
process, by a signal or a file size limit; and as a command (run_command)
where what is checked is the command a user runs: its --help, its
--version, its status and output from the shell, one whole draw.
"""

import importlib.machinery
import importlib.util
import os
import shutil
import signal
import traceback

import pytest

import support


def pytest_addoption(parser):
    parser.addoption("--vemo-plot", default=str(support.TREE / "plot" / "vemo-plot"),
                     help="the program to test (default: the tree's plot/vemo-plot)")
    parser.addoption("--vemo-plot-configured", default=None,
                     help="the copy of the program that CMake configured")
    parser.addoption("--vemo-version", default=None,
                     help="the version CMake configured it with")


@pytest.fixture(scope="session", autouse=True)
def matplotlib_home(tmp_path_factory):
    """matplotlib's configuration and caches in a directory of the tests'
    own, for them and the programs they start: no caller's matplotlibrc.
    Its list of fonts made here, before any program starts (one that made
    it under a file size limit would say so).  Nothing here imports
    matplotlib before this, which would read the caller's configuration."""
    os.environ["MPLCONFIGDIR"] = str(tmp_path_factory.mktemp("matplotlib"))
    import matplotlib.font_manager  # noqa: F401 (writes the list)


@pytest.fixture(scope="session")
def program(pytestconfig):
    return pytestconfig.getoption("vemo_plot")


@pytest.fixture
def run_command(program, tmp_path):
    """Runs the program as a command with args, in the test's directory or
    in work, and waits for it."""
    def run(args, work=tmp_path):
        return support.finish(support.start(program, args, work))
    return run


@pytest.fixture(scope="session")
def vemo_plot(program):
    """The program imported as a module, for what it draws."""
    loader = importlib.machinery.SourceFileLoader("vemo_plot", program)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


@pytest.fixture
def run_main(vemo_plot, tmp_path, capfd, monkeypatch):
    """Runs the program's main(args) here, in the test's directory or in
    work, as its command would: the status it returns or exits with (1, and
    a traceback, for an exception of its own), and what reached standard
    output and error.  The stopping signals' handlers, which main sets, are
    put back after it."""
    def run(args, work=tmp_path):
        handlers = {each: signal.getsignal(each) for each in support.STOPPING}
        capfd.readouterr()
        with monkeypatch.context() as here:
            here.chdir(work)
            try:
                status = vemo_plot.main(list(map(str, args)))
            except SystemExit as exit:
                status = exit.code
            except Exception:
                traceback.print_exc()
                status = 1
            finally:
                for each, handler in handlers.items():
                    signal.signal(each, handler)
        return support.Outcome(status, *capfd.readouterr())
    return run


@pytest.fixture(scope="session")
def drawn_once(vemo_plot):
    """A first figure drawn here, so that the runs forked from this process
    find what the program draws with imported and loaded."""
    import matplotlib.style
    with matplotlib.style.context(["default", vemo_plot.STYLE]):
        vemo_plot.draw(vemo_plot.parse(b"0 1\n"), "first.dat")


@pytest.fixture
def forked(vemo_plot, drawn_once, tmp_path):
    """Starts the program's main(args) in a child process (support.Forked),
    in the test's directory; every run ended after the test."""
    runs = []

    def fork(args, **options):
        runs.append(support.Forked(vemo_plot, args, tmp_path, **options))
        return runs[-1]
    yield fork
    for run in runs:
        run.close()


@pytest.fixture
def expected_profile(tmp_path):
    """The expected vemo.dat, copied into the test's directory."""
    return shutil.copy(support.EXPECTED_PROFILE, tmp_path / "vemo.dat")
