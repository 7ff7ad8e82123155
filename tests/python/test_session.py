"""Scripts through Session.run, checked against tondra-run running the same
text, and the variables list."""
import threading

import numpy
import pytest

import tondra
from conftest import tondra_run

# script, ok, (line, column), message of a failure
RUNS = [
    ("2+3", True, (0, 0), ""),
    ("a=1;b=2\nc=a+b\nc\n1/3\n1000000", True, (0, 0), ""),
    ("!create(s; 8)\n[s:1] = 3\n!FFT(s)\n[s:0]", True, (0, 0), ""),
    ("x=2*Pi\nrnd(1)\nrnd(1)", True, (0, 0), ""),
    ("", True, (0, 0), ""),
    (")", False, (1, 1), "Internal brackets stack underflow"),
    ("(]", False, (1, 2), "Unexpected closing bracket"),
    ("a=(1", False, (1, 4), "Unmatching braces"),
    ("a=1\nq=unknownfn(2)\nb=2", False, (2, 1), "Unknown function unknownfn"),
    ("1\r\n!Sqrt(nosuch)", False, (2, 1), "Signal not found: nosuch"),
    ("a=1; \nb=2", False, (1, 5), "Not an expression"),
    ("!create(s; 3)\n!FFT(s)", False, (2, 1), "Signal size is not 2^M 3"),
]


@pytest.mark.parametrize("script,ok,place,message", RUNS)
def test_run_gives_the_programs_output(session, script, ok, place, message):
    result = session.run(script)
    assert (result.ok, (result.line, result.column), result.message) == (ok, place, message)
    done = tondra_run(script=script)
    assert result.output == done.stdout.decode()
    assert done.returncode == (0 if ok else 1)


def test_platform_error_keeps_output_and_variables(session):
    with pytest.raises(tondra.PlatformError, match="Floating point overflow") as error:
        session.run("x=5\n1\n10^400\ny=1")
    assert error.value.output == "1\r\n"
    assert session.variables["x"] == 5 and "y" not in session.variables
    with pytest.raises(tondra.PlatformError, match="Out of memory"):
        session.run("!create(s; 2^31-1)")
    assert "s" not in session.signals


def test_variables_list(session):
    assert dict(session.variables) == {"Pi": numpy.pi, "e": numpy.e}
    session.variables["x"] = 0.1 + 0.2  # kept with 15 digits, as the list keeps it
    assert session.variables["x"] == 0.3
    assert session.run("y = x*2\nx").output == "0.3\r\n"
    assert session.variables["y"] == 0.6
    assert list(session.variables) == ["Pi", "e", "x", "y"]
    del session.variables["x"]
    assert "x" not in session.variables
    for bad, value in [("x1", 1), ("", 1), (" a", 1), ("[s:1]", 1), ("v", float("nan")),
                       ("v", float("inf")), ("e", 3), ("Pi", 3)]:
        with pytest.raises(ValueError):
            session.variables[bad] = value
    for bad in ["e", "Pi"]:
        with pytest.raises(ValueError, match="constant"):
            del session.variables[bad]
    with pytest.raises(TypeError):
        session.variables["v"] = "1"
    assert list(session.variables) == ["Pi", "e", "y"]
    with pytest.raises(KeyError):
        del session.variables["nosuch"]
    session.reset()
    assert list(session.variables) == ["Pi", "e"] and len(session.signals) == 0


def test_checked_runs_and_refused_scripts(session):
    with pytest.raises(tondra.ScriptError) as error:
        session.run("a=1\nb=zz*2\nc=3", check=True)
    e = error.value
    assert (e.message, e.line, e.column) == ("zz is not defined", 2, 1)
    assert e.output == "zz is not defined\r\n" and str(e) == "line 2, column 1: zz is not defined"
    assert session.variables["a"] == 1 and "zz" not in session.variables
    with pytest.raises(ValueError, match="zero byte"):
        session.run("a=5\0b=2")
    assert session.variables["a"] == 1
    assert session.run("a=2", check=True).ok


def test_sessions_are_independent():
    first, second = tondra.Session(), tondra.Session()
    first.run("a=1\n!create(s; 4)\n!Fill(s; 7)")
    assert "a" not in second.variables and "s" not in second.signals
    second.run("!create(t; 4)\n!Fill(t)")  # Fill's value is the session's own
    assert list(second.signals["t"].samples) == [0, 0, 0, 0]
    assert first.run("rnd(1)\nrnd(1)").output == second.run("rnd(1)\nrnd(1)").output


LONG = ("!create(k; 257)\n!Fill(k; 1)\n!create(s; 65536)\n!Formula(s; rnd(2)-1)\n"
        "!Convolution(k; s)\n!SpDens(s; 1; 1)\n[s:100]")


def test_two_sessions_on_two_threads():
    expected = tondra.Session().run(LONG)
    sessions = [tondra.Session() for _ in range(2)]
    results = [None, None]

    def work(k):
        results[k] = sessions[k].run(LONG)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [expected, expected]
    assert numpy.array_equal(sessions[0].signals["s"].samples, sessions[1].signals["s"].samples)


def test_stop_from_another_thread(session):
    # 2.7e11 multiply-adds: seconds on all cores, so that the stop always
    # comes while the convolution runs.
    session.run("!create(k; 262144)\n!create(s; 1048576)\n!Fill(s; 1)")
    before = session.signals["s"].samples.copy()
    timer = threading.Timer(0.2, session.stop)
    timer.start()
    result = session.run("a=1\n!Convolution(k; s)\nb=2")
    timer.join()
    assert (result.ok, result.line, result.message) == (False, 2, "Stopped")
    assert numpy.array_equal(session.signals["s"].samples, before)
    assert session.variables["a"] == 1 and "b" not in session.variables
