"""Every library function by keyword, against the same call as a script
statement in a session of its own; and a failure of each."""
import ast
import errno
import os
import pathlib
import pickle

import numpy
import pytest

import tondra

A = [1.0, 0.0, 3.0, -4.0, 0.0, 0.0, 2.0, 5.0]
B = [0.5, 2.0, -1.0, 0.0, 3.0, 1.0, -2.0, 4.0]

# function: keyword arguments of a call that succeeds
CALLS = {
    "Add": dict(target="a", source="b"),
    "Subtract": dict(target="a", source="b"),
    "Multiply": dict(target="a", source="b"),
    "Divide": dict(target="a", source="b"),
    "Biggest": dict(target="a", source="b"),
    "AddVal": dict(target="a", value=2.5),
    "MultiplyVal": dict(target="a", value="(1+2)/4"),
    "Sqrt": dict(target="a"),
    "Abs": dict(target="a"),
    "Power10": dict(target="a"),
    "Log10": dict(target="b"),
    "Integral": dict(target="a"),
    "Derivate": dict(target="a"),
    "Center": dict(target="a"),
    "Link": dict(target="a"),
    "Hermith": dict(target="a", closed=1),
    "Limit": dict(target="a", min=-1, max="Pi/2"),
    "Fill": dict(target="a", value=7, first=2, last=5),
    "Copy": dict(target="b", source="a", first=1, last=3, dest=4),
    "Histogram": dict(target="h", source="a", first=0, last=-1, min=-4, max=5),
    "FFT": dict(target="a"),
    "TFF": dict(target="c"),
    "Hamming": dict(target="c"),
    "SXX": dict(target="c"),
    "SpDens": dict(target="a", hamming=1, db=1),
    "ModPhase": dict(source="c", module="m", phase="p"),
    "DeModPhase": dict(target="d", module="m0", phase="p0"),
    "Convolution": dict(source="k", target="a"),
    "Formula": dict(target="a", expression="y*2+n+x", first=1, last=-1),
    "LowPass": dict(target="a", cutoff=0.1, order=1, zerophase=1),
    "HighPass": dict(target="a", cutoff="1/8", order=2, zerophase=0),
    "BandPass": dict(target="a", low=0.05, high=0.3, order=2, zerophase=0),
    "BandStop": dict(target="a", low=0.1, high=0.2, order=3, zerophase=0),
    "Welch": dict(source="a", target="w", segment=4),
    "Resample": dict(target="a", rate="3/2"),
}


def prepare(session):
    session.signals["a"] = A
    session.signals["b"] = B
    session.signals["c"] = A
    session.FFT("c")
    session.signals["h"] = numpy.zeros(4)
    session.signals["m0"] = [1.0, 2.0, 0.5, 1.0]
    session.signals["p0"] = [0.0, 90.0, -45.0, 180.0]
    session.signals["d"] = numpy.zeros(8)
    session.signals["k"] = [0.25, 0.5, 0.25]


def state(session):
    return {name: (s.samples.tobytes(), s.start, s.interval, s.unit, s.domain)
            for name, s in session.signals.items()}


def test_every_function_has_a_case():
    names = [name for name, _, _ in tondra._core.Session.catalogue()]
    assert sorted(names) == sorted(CALLS)


@pytest.mark.parametrize("name", sorted(CALLS))
def test_keyword_call_matches_the_script(name):
    kwargs = CALLS[name]
    by_keyword, by_script = tondra.Session(), tondra.Session()
    prepare(by_keyword)
    prepare(by_script)
    before = state(by_keyword)
    getattr(by_keyword, name)(**kwargs)
    assert state(by_keyword) != before
    params = [p for p, _, _ in dict((n, ps) for n, _, ps in tondra._core.Session.catalogue())[name]]
    text = "; ".join(str(kwargs[p]) for p in params if p in kwargs)
    assert by_script.run(f"!{name}({text})").ok
    assert state(by_keyword) == state(by_script)


@pytest.mark.parametrize("name", sorted(CALLS))
def test_failure_names_the_missing_signal_and_changes_nothing(session, name):
    prepare(session)
    before = state(session)
    first = next(iter(CALLS[name]))
    with pytest.raises(tondra.FunctionError, match="^Signal not found: nosuch$"):
        session.call(name, **{**CALLS[name], first: "nosuch"})
    assert state(session) == before


def test_defaults_and_keep(session):
    prepare(session)
    session.Fill("a", 5)
    session.Fill("b")  # left out: the catalogue's default, as the signature shows
    assert set(session.signals["b"].samples) == {0}
    session.Fill("a", 7)
    session.Fill("b", tondra.KEEP, last=None)  # KEEP: the value of the last use
    assert set(session.signals["b"].samples) == {7}
    session.Fill("a", 2, first=2, last=5)
    session.Fill("b", 1, first=tondra.KEEP, last=tondra.KEEP)
    assert list(session.signals["b"].samples) == [7, 7, 1, 1, 1, 1, 7, 7]
    session.variables["v"] = 3
    session.AddVal(session.signals["b"], "v*2")  # a Signal, an expression of variables
    assert session.signals["b"].samples[0] == 13
    session.call("MultiplyVal", "b", numpy.float32(0.5))
    assert session.signals["b"].samples[0] == 6.5
    assert session.run("!Fill(b)").ok  # a script keeps what the last call left
    assert list(session.signals["b"].samples) == [6.5, 6.5, 1, 1, 1, 1, 6.5, 6.5]


# call, exception class, message
BAD_CALLS = [
    (lambda s: s.call("fft", "a"), tondra.FunctionError, "^Unknown signal function 'fft'.$"),
    (lambda s: s.Sqrt("a", 5), TypeError, "^Can't assign 5 to parameter 2, function Sqrt$"),
    (lambda s: s.Convolution(kernel="k", target="a"), TypeError,
     "unexpected keyword argument 'kernel'"),
    (lambda s: s.Fill("a", target="b"), TypeError, "multiple values for argument 'target'"),
    (lambda s: s.Fill(target=3), TypeError, "takes a signal name"),
    (lambda s: s.Fill("a", value=[1]), TypeError, "takes a number or an expression"),
    (lambda s: s.Fill("a", first=2.5), TypeError, "takes an int"),
    (lambda s: s.Fill("a", first=2**40), ValueError, "takes a 32-bit integer"),
    (lambda s: s.Fill("a", float("nan")), ValueError, "takes a finite number"),
    (lambda s: s.Fill("a", float("-inf")), ValueError, "takes a finite number"),
    (lambda s: s.AddVal("a", value=" "), ValueError, "^Not an expression$"),
    (lambda s: s.AddVal("a", "zz+1"), ValueError, "^zz is not defined$"),
    (lambda s: s.AddVal("a\0b", 1), ValueError, "zero byte"),
    (lambda s: s.Formula("a", "1\0+2"), ValueError, "zero byte"),
    (lambda s: s.Abs("nosuch"), tondra.SignalNotFoundError, "^Signal not found: nosuch$"),
    (lambda s: s.FFT("k"), tondra.InputError, "^Signal size is not 2\\^M 3$"),
    (lambda s: s.AddVal("a", "10^400"), tondra.PlatformError, "Floating point overflow"),
]


@pytest.mark.parametrize("call,error,message", BAD_CALLS)
def test_bad_calls_raise_pythons_classes_and_change_nothing(session, call, error, message):
    prepare(session)
    before = state(session)
    with pytest.raises(error, match=message):
        call(session)
    assert state(session) == before


def test_exception_classes():
    assert issubclass(tondra.SignalNotFoundError, KeyError)
    # As OSError picks its subclass by errno; pickled (a worker's error) it stays one.
    for number, kind in ((errno.ENOENT, FileNotFoundError), (errno.EACCES, PermissionError),
                         (errno.EISDIR, IsADirectoryError), (errno.ENOSPC, None)):
        error = tondra.WaveError("Can not load x.wav", number, os.strerror(number), "x.wav")
        again = pickle.loads(pickle.dumps(error))
        for e in (error, again):
            assert isinstance(e, tondra.WaveError) and (kind is None or isinstance(e, kind))
            assert (str(e), e.errno, e.filename) == ("Can not load x.wav", number, "x.wav")
    assert type(tondra.WaveError("Stopped")) is tondra.WaveError
    with pytest.raises(FileNotFoundError, match="No such file"):
        tondra.read_wave("/nonexistent/x.wav")
    assert issubclass(tondra.SignalNotFoundError, tondra.FunctionError)
    assert issubclass(tondra.InputError, ValueError)
    assert issubclass(tondra.WaveError, OSError)
    assert all(issubclass(e, tondra.TondraError) for e in (
        tondra.FunctionError, tondra.PlatformError, tondra.ScriptError, tondra.WaveError))
    session = tondra.Session()
    with pytest.raises(KeyError) as missing:
        session.Abs("y")
    assert str(missing.value) == "Signal not found: y" and missing.value.name == "y"
    with pytest.raises(tondra.SignalNotFoundError):
        session.signals["y"]
    with pytest.raises(tondra.SignalNotFoundError):
        session.write_wave("y", "y.wav")


def test_lenient_session_keeps_the_script_rule():
    strict, lenient = tondra.Session(), tondra.Session(strict=False)
    for session in (strict, lenient):
        session.signals["g"] = numpy.zeros(2)
    with pytest.raises(ValueError, match="^pi is not defined$"):
        strict.Formula("g", "pi+1")
    assert (strict.run("zz*2").ok, strict.run("zz*2").message) == (False, "zz is not defined")
    assert "zz" not in strict.variables
    lenient.Formula("g", "pi+1")
    assert list(lenient.signals["g"].samples) == [1, 1]
    assert lenient.run("zz*2").ok and lenient.variables["zz"] == 0
    strict.reset()
    assert not strict.run("zz").ok and strict.strict and not lenient.strict


def test_the_package_shows_its_own_names():
    names = set(dir(tondra))
    assert set(tondra.__all__) <= names
    assert not names & {"collections", "inspect", "math", "numpy", "typing"}
    assert "view" in tondra.Signal.samples.__doc__


def test_methods_and_stubs_follow_the_catalogue():
    catalogue = tondra._core.Session.catalogue()
    stub = pathlib.Path(tondra.__file__).with_name("__init__.pyi").read_text()
    session_class = next(node for node in ast.parse(stub).body
                         if isinstance(node, ast.ClassDef) and node.name == "Session")
    stubbed = {node.name: [a.arg for a in node.args.args[1:]] for node in session_class.body
               if isinstance(node, ast.FunctionDef)}
    for name, description, params in catalogue:
        method = getattr(tondra.Session, name)
        signature = method.__signature__.parameters
        assert [(p, signature[p].default) for p in list(signature)[1:]] == [
            (p, default) for p, _, default in params]
        assert stubbed[name] == [p for p, _, _ in params]
        assert method.__doc__.split("\n")[0] in stub
        assert "Fourie " not in method.__doc__
