"""The fixtures of vemo-plot's tests, and their options:

    python3 -I -B -m pytest -p no:cacheprovider tests/plot [options]

--vemo-plot names another program to test than the tree's plot/vemo-plot
(a broken copy, to see these tests fail); --vemo-plot-configured and
--vemo-version, which CTest gives, the copy that CMake configured and the
version it must say.

The program is imported once, and its main run in this process
(run_main) where a test checks what it makes of its arguments and files;
in child processes forked from this one (fork, fork_table), each a
process of its own, where the test acts on the process (a signal, a file
size limit) or a table's whole runs are to go on side by side; and as a
command (run_command) where what is checked is the command a user runs:
its --help, its --version, its status in the shell, one whole draw.
"""

import importlib.machinery
import importlib.util
import inspect
import os
import shutil
import signal
import traceback

import pytest

import support

# numpy's linear algebra on one thread, set before anything imports it: the
# tests fork this process, and Python (3.12 on) warns, which these tests
# take as an error, when a process with threads forks, as one with a
# threaded BLAS (OpenBLAS, MKL) would be.
for _threads in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_threads] = "1"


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
    """Runs the program's main(args) here, in the test's directory, as its
    command would: the status it returns or exits with (1, and a traceback,
    for an exception of its own), and what reached standard output and
    error.  The stopping signals' handlers, which main sets, are put back
    after it."""
    def run(args):
        handlers = {each: signal.getsignal(each) for each in support.STOPPING}
        capfd.readouterr()
        with monkeypatch.context() as here:
            here.chdir(tmp_path)
            try:
                status = vemo_plot.main(list(map(str, args)))
            except SystemExit as stopped:
                status = stopped.code or 0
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


@pytest.fixture(scope="module")
def fork(vemo_plot, drawn_once):
    """Starts the program's main(args) in work, in a child process forked
    from this one (support.Forked), and leaves it going; every run ended
    after the module's tests."""
    runs = []

    def start(args, work, **options):
        runs.append(support.Forked(vemo_plot, args, work, **options))
        return runs[-1]
    yield start
    for run in runs:
        run.close()


@pytest.fixture(scope="module")
def fork_table(fork, tmp_path_factory):
    """Starts the runs of a table's cases, those of the tests selected, all
    at once, to go on side by side, each in a directory of its own that
    holds the files given: fork_table(request, {case: (files, args,
    options)}), request being the table's fixture's, is {case: (the
    directory, the names in it before the run, the run)}."""
    def start(request, cases):
        selected = {item.callspec.id for item in request.session.items
                    if request.fixturename in inspect.signature(item.function).parameters}
        runs = {}
        for case, (files, args, options) in cases.items():
            if case in selected:
                work = tmp_path_factory.mktemp(case)
                for name, data in files.items():
                    (work / name).write_bytes(data)
                runs[case] = work, support.names_in(work), fork(args, work, **options)
        return runs
    return start


@pytest.fixture
def expected_profile(tmp_path):
    """The expected vemo.dat, copied into the test's directory."""
    return shutil.copy(support.EXPECTED_PROFILE, tmp_path / "vemo.dat")
