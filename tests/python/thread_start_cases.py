"""The first use of the module on several threads at once, each pattern in a
fresh process (what is made once per process is made in that first use):

    thread_start_cases.py PATTERN      (exit status 0: the pattern went right)

barrier   two threads make a session each and take .samples behind a barrier
pool      a ThreadPoolExecutor(4) whose tasks each make a session and take
          .samples
eight     eight threads take the first .samples of one session at once

run(PATTERN) runs one in a process of its own and says what went wrong (a
hang, a failure), or None; run_many(PATTERN, COUNT) runs COUNT of them,
several processes at a time. tests/python/test_thread_start.py runs 200 of
each."""
import concurrent.futures
import os
import subprocess
import sys
import threading

import numpy

TIMEOUT = 30


def first_samples(session, barrier):
    barrier.wait()
    assert session.signals["x"].samples.tolist() == [1.0, 2.0, 3.0]


def barrier():
    import tondra
    sessions = [tondra.Session() for _ in range(2)]
    for s in sessions:
        s.signals["x"] = [1, 2, 3]
    wait = threading.Barrier(2)
    threads = [threading.Thread(target=first_samples, args=(s, wait)) for s in sessions]
    return threads


def pool():
    import tondra

    def task(k):
        with tondra.Session() as s:
            s.signals["x"] = numpy.arange(k, k + 3.0)
            return float(s.signals["x"].samples.sum())

    with concurrent.futures.ThreadPoolExecutor(4) as executor:
        assert list(executor.map(task, range(8))) == [3.0 * k + 3 for k in range(8)]
    return []


def eight():
    import tondra
    s = tondra.Session()
    s.signals["x"] = [1, 2, 3]
    wait = threading.Barrier(8)
    return [threading.Thread(target=first_samples, args=(s, wait)) for _ in range(8)]


PATTERNS = {"barrier": barrier, "pool": pool, "eight": eight}


def main(pattern):
    failed = []
    threads = PATTERNS[pattern]()
    for thread in threads:
        original = thread.run

        def checked(original=original):
            try:
                original()
            except BaseException as e:  # noqa: B902, reported by the exit status
                failed.append(repr(e))
        thread.run = checked
        thread.start()
    for thread in threads:
        thread.join()
    if failed:
        sys.exit(f"{pattern}: {failed[0]}")


def run(pattern):
    try:
        done = subprocess.run([sys.executable, __file__, pattern], capture_output=True,
                              text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"{pattern}: hung ({TIMEOUT} s)"
    if done.returncode != 0:
        return f"{pattern}: exit status {done.returncode} {done.stderr.strip()[-300:]}"
    return None


def run_many(pattern, count):
    """The failures of `count` runs of `pattern`, a few processes at a time."""
    with concurrent.futures.ThreadPoolExecutor(min(8, os.cpu_count() or 1)) as executor:
        return [f for f in executor.map(run, [pattern] * count) if f is not None]


if __name__ == "__main__":
    main(*sys.argv[1:])
