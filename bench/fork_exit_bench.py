#!/usr/bin/python3
"""Runs each case of tests/python/fork_exit_cases.py 200 times (TRIALS),
four processes at a time, and reports the failures of each: forks with and
without a busy thread, Ctrl+C during join, exit with threads in calls, and
broadcast arrays under RLIMIT_AS and under a memory cgroup.

    fork_exit_bench.py [TRIALS]

Run with the built package on PYTHONPATH (./dev bench does)."""
import collections
import concurrent.futures
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "python"))
import fork_exit_cases  # noqa: E402

CASES = [("fork", None), ("fork-busy", None), ("join", None), ("exit-busy", None),
         ("broadcast", "rlimit"), ("broadcast", "cgroup")]


def main(trials="200"):
    trials = int(trials)
    print(f"{trials} trials of each case, {os.cpu_count()} processors, "
          f"load {os.getloadavg()[0]:.1f}")
    failures = collections.defaultdict(list)
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        runs = {pool.submit(fork_exit_cases.run, case, limit or "rlimit"): (case, limit)
                for case, limit in CASES for _ in range(trials)}
        for run in concurrent.futures.as_completed(runs):
            if (failure := run.result()) is not None:
                failures[runs[run]].append(failure)
    for case, limit in CASES:
        found = failures[(case, limit)]
        name = case + (f" ({limit})" if limit else "")
        print(f"{name:22} {len(found)} failures in {trials}" +
              "".join(f"\n    {f}" for f in sorted(set(found))[:5]))
    print(f"load {os.getloadavg()[0]:.1f}")
    return 1 if any(failures.values()) else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
