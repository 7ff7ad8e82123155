"""Forks, Ctrl+C and exit with threads in calls, and arrays larger than the
memory limit, each a few times in processes of their own (fork_exit_cases.py;
bench/fork_exit_bench.py runs them 200 times)."""
import pytest

import fork_exit_cases

TRIALS = 3


@pytest.mark.parametrize("case", ["fork", "fork-busy", "join", "exit-busy"])
def test_fork_and_exit(case):
    failures = [fork_exit_cases.run(case) for _ in range(TRIALS)]
    assert failures == [None] * TRIALS


@pytest.mark.parametrize("limit", ["rlimit", "cgroup"])
def test_broadcast_array_under_a_memory_limit(limit):
    assert fork_exit_cases.run("broadcast", limit) is None


LATE_EXIT = r"""
import atexit
def late():
    session.close()
    try:
        other.run("1")
    except Exception as e:
        print(type(e).__name__, e)
atexit.register(late)  # before the module's own hook: runs after it
import tondra
session, other = tondra.Session(), tondra.Session()
session.signals["x"] = [1.0]
"""


def test_the_main_thread_may_still_call_at_exit():
    import subprocess
    import sys

    done = subprocess.run([sys.executable, "-c", LATE_EXIT], capture_output=True, text=True,
                          timeout=30)
    assert (done.returncode, done.stdout) == (0, "TondraError The interpreter is exiting\n")
