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
