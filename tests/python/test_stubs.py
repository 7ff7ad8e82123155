"""The type stubs pass mypy --strict, and so does a program that uses the
module as its documentation says (paths as pathlib.Path, results as typed
arrays)."""
import pathlib

import pytest

import tondra

USE = '''
import pathlib

import numpy
import numpy.typing

import tondra

path = pathlib.Path("a.wav")
samples, rate = tondra.read_wave(path)
tondra.write_wave(path, samples[:, 0], rate, subtype="FLOAT")
with tondra.Session() as session:
    signal = session.read_wave("x", path, channel="right")
    session.write_wave("x", path)
    signal.samples = numpy.zeros(4)
    view: numpy.typing.NDArray[numpy.float64] = signal.samples
    session.AddVal(signal, 0.5)
freqs, power = tondra.spdens(view, rate=8000, db=True)
counts, edges = tondra.histogram(power, "auto")
bins: numpy.typing.NDArray[numpy.complex128] = tondra.to_complex(tondra.fft(power))
total: int = int(counts.sum())
'''


def test_stubs_and_a_program_pass_mypy_strict(tmp_path, monkeypatch):
    mypy = pytest.importorskip("mypy.api", reason="mypy (Debian's python3-mypy) is not installed")
    program = tmp_path / "use.py"
    program.write_text(USE)
    stub = pathlib.Path(tondra.__file__).with_name("__init__.pyi")
    monkeypatch.setenv("MYPYPATH", str(stub.parents[1]))
    out, err, status = mypy.run(["--strict", "--cache-dir", str(tmp_path / "cache"), str(program),
                                 str(stub)])
    assert status == 0, out + err
