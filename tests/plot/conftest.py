"""The fixtures of vemo-plot's tests, and their options:

    python3 -I -B -m pytest -p no:cacheprovider tests/plot [options]

--vemo-plot names another program to test than the tree's plot/vemo-plot
(a broken copy, to see these tests fail); --vemo-plot-configured and
--vemo-version, which CTest gives, the copy that CMake configured and the
version it must say.
"""

import importlib.machinery
import importlib.util
import os
import shutil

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
    it under a file size limit would say so)."""
    os.environ["MPLCONFIGDIR"] = str(tmp_path_factory.mktemp("matplotlib"))
    import matplotlib.font_manager  # noqa: F401 (writes the list)


@pytest.fixture(scope="session")
def program(pytestconfig):
    return pytestconfig.getoption("vemo_plot")


@pytest.fixture
def run(program, tmp_path):
    """Runs the program with args in the test's directory, or in work, and
    waits for it."""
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
def expected_profile(tmp_path):
    """The expected vemo.dat, copied into the test's directory."""
    return shutil.copy(support.EXPECTED_PROFILE, tmp_path / "vemo.dat")
