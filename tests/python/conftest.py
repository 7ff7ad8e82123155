"""Shared pieces of the module's tests: the built tondra-run and a fresh
session per test. ctest sets TONDRA_BIN_DIR and puts the built package on
PYTHONPATH."""
import os
import pathlib
import subprocess

import pytest

import tondra

BIN_DIR = pathlib.Path(os.environ.get("TONDRA_BIN_DIR", "build/bin"))
TONDRA_RUN = BIN_DIR / "tondra-run"
WAVE_DATA = pathlib.Path(__file__).resolve().parent.parent / "wave" / "data"


@pytest.fixture
def session():
    return tondra.Session()


def tondra_run(*args, script=None, check=False):
    """tondra-run with `args`; the script from standard input when given."""
    command = [str(TONDRA_RUN), *map(str, args)] + (["-"] if script is not None else [])
    done = subprocess.run(command, input=None if script is None else script.encode(),
                          capture_output=True, timeout=60)
    if check and done.returncode != 0:
        raise AssertionError(f"{command}: {done.returncode} {done.stderr.decode()}")
    return done
