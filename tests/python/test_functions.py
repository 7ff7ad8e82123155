"""Every library function by keyword, against the same call as a script
statement in a session of its own; and a failure of each."""
import ast
import pathlib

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
    names = [name for name, _, _ in tondra._core.Session().catalogue()]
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
    params = [p for p, _, _ in dict((n, ps) for n, _, ps in by_script._core.catalogue())[name]]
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


def test_parameters_and_their_errors(session):
    prepare(session)
    session.Fill("a", 5)
    session.Fill("b")  # the value of the last use stays
    assert set(session.signals["b"].samples) == {5}
    session.variables["v"] = 3
    session.AddVal(session.signals["b"], "v*2")  # a Signal, an expression of variables
    assert set(session.signals["b"].samples) == {11}
    session.call("MultiplyVal", "b", numpy.float32(0.5))
    assert set(session.signals["b"].samples) == {5.5}
    with pytest.raises(tondra.FunctionError, match="^Unknown signal function 'fft'.$"):
        session.call("fft", "a")
    with pytest.raises(tondra.FunctionError,
                       match="^Can't assign 5 to parameter 2, function Sqrt$"):
        session.call("Sqrt", "a", 5)
    with pytest.raises(tondra.FunctionError, match="^Not an expression$"):
        session.AddVal("a", value=" ")
    with pytest.raises(TypeError, match="unexpected keyword argument 'kernel'"):
        session.Convolution(kernel="k", target="a")
    with pytest.raises(TypeError, match="multiple values"):
        session.Fill("a", target="b")
    with pytest.raises(TypeError):
        session.Fill(target=3)
    with pytest.raises(TypeError):
        session.Fill("a", value=[1])
    with pytest.raises(ValueError):
        session.Fill("a", first=2**40)
    with pytest.raises(tondra.PlatformError, match="Floating point overflow"):
        session.AddVal("a", "10^400")


def test_methods_and_stubs_follow_the_catalogue():
    catalogue = tondra._core.Session().catalogue()
    stub = pathlib.Path(tondra.__file__).with_name("__init__.pyi").read_text()
    session_class = next(node for node in ast.parse(stub).body
                         if isinstance(node, ast.ClassDef) and node.name == "Session")
    stubbed = {node.name: [a.arg for a in node.args.args[1:]] for node in session_class.body
               if isinstance(node, ast.FunctionDef)}
    for name, description, params in catalogue:
        method = getattr(tondra.Session, name)
        assert list(method.__signature__.parameters)[1:] == [p for p, _, _ in params]
        assert stubbed[name] == [p for p, _, _ in params]
        if description:
            assert method.__doc__.startswith(description)
