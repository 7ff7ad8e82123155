"""Programs that once ended badly, each run as its own process:

    fork_exit_cases.py CASE      (exit status 0: the case went right)

fork          a child forked after the thread pool started uses the module
              and ends with sys.exit
fork-busy     the same while another thread is in a long call: the child's
              new session works, the busy session refuses with TondraError
join          a thread in calls, the main thread in join(); run() sends
              SIGINT once it started: no abort at exit
exit-busy     the interpreter exits while a daemon thread is in a call
broadcast     a broadcast array far larger than memory is refused before any
              copy (run under a memory limit: RLIMIT_AS or a cgroup)

run(CASE) runs one in a process of its own and says what went wrong, or
None; tests/python/test_fork_exit.py runs each a few times,
bench/fork_exit_bench.py 200 times."""
import os
import pathlib
import resource
import signal
import subprocess
import sys
import threading
import time

import numpy

import tondra

CHILD_TIMEOUT = 20


def long_session():
    session = tondra.Session()
    session.signals["k"] = numpy.ones(65536)
    session.signals["t"] = numpy.ones(1 << 20)
    return session


def use_the_module():
    """What a child does: transforms and a convolution on the pool."""
    x = numpy.random.default_rng(3).uniform(-1, 1, 1 << 18)
    assert numpy.allclose(tondra.ifft(tondra.fft(x)), x)
    with tondra.Session() as session:
        session.signals["k"] = numpy.ones(101)
        session.signals["x"] = x
        session.Convolution("k", "x")
        session.SpDens("x", 1, 1)


def wait_for_child(pid):
    deadline = time.monotonic() + CHILD_TIMEOUT
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.01)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    return "hung"


def fork_case(busy):
    use_the_module()  # the pool's workers run
    session = long_session() if busy else None
    worker = None
    if busy:
        worker = threading.Thread(target=lambda: session.Convolution("k", "t"), daemon=True)
        worker.start()
        time.sleep(0.05)
    pid = os.fork()
    if pid == 0:
        use_the_module()
        if busy:
            try:
                session.Abs("t")
                sys.exit(3)  # a session that was busy at the fork must refuse
            except tondra.TondraError:
                pass
        sys.exit(0)
    code = wait_for_child(pid)
    if worker is not None:
        session.stop()
        worker.join()
    return code


def exit_busy_case():
    session = long_session()
    threading.Thread(target=lambda: [session.Convolution("k", "t") for _ in range(100)],
                     daemon=True).start()
    threading.Thread(target=lambda: [tondra.fft(numpy.ones(64)) for _ in range(10 ** 7)],
                     daemon=True).start()
    time.sleep(0.1)
    return 0  # the interpreter exits with both threads in calls


def join_program():
    """Runs in the child of run_join_case: short calls on a thread."""
    session = tondra.Session()
    session.signals["t"] = numpy.ones(1 << 12)

    def work():
        while True:
            session.FFT("t")
            session.TFF("t")

    thread = threading.Thread(target=work)
    thread.start()
    print("started", flush=True)
    thread.join()


def broadcast_case():
    huge = numpy.broadcast_to(1.0, (2 * 10 ** 9,))  # 16 GB as float64
    session = tondra.Session()
    for attempt in (lambda: session.signals.__setitem__("x", huge),
                    lambda: tondra.fft(huge[: 1 << 30]),
                    lambda: session.signals.set("x", numpy.broadcast_to(numpy.int16(1), huge.shape))):
        try:
            attempt()
            return 4
        except MemoryError as error:
            if str(error) != "Out of memory":
                return 6
    session.signals["x"] = huge[:1000]  # what fits still goes
    return 0 if session.signals["x"].size == 1000 and "x" in session.signals else 5


CASES = {
    "fork": lambda: fork_case(False),
    "fork-busy": lambda: fork_case(True),
    "exit-busy": exit_busy_case,
    "join": join_program,
    "broadcast": broadcast_case,
}

# The memory limit of the broadcast case: the process may use 2 GiB.
LIMIT = 2 << 30
CGROUP = pathlib.Path("/sys/fs/cgroup/memory")


def memory_cgroup(name):
    """A v1 memory cgroup below this process's own, limited to LIMIT, or
    None where none can be made (no v1 memory controller, not root)."""
    try:
        own = next(line.split(":", 2)[2].strip() for line in
                   pathlib.Path("/proc/self/cgroup").read_text().splitlines()
                   if line.split(":")[1] == "memory")
        group = CGROUP / own.lstrip("/") / name
        group.mkdir()
    except (StopIteration, OSError):
        return None
    try:
        (group / "memory.limit_in_bytes").write_text(str(LIMIT))
    except OSError:
        group.rmdir()
        return None
    return group


def run(case, limit="rlimit"):
    """Runs CASE in a process of its own: None when it went right, else what
    went wrong. `limit` for the broadcast case: "rlimit" (RLIMIT_AS) or
    "cgroup" (a memory cgroup; skipped as None when none can be made)."""
    group = memory_cgroup(f"tondra-{os.getpid()}") if limit == "cgroup" else None
    if limit == "cgroup" and group is None:
        return None

    def start():
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        if case == "broadcast" and group is not None:
            (group / "cgroup.procs").write_text(str(os.getpid()))
        elif case == "broadcast":
            resource.setrlimit(resource.RLIMIT_AS, (LIMIT * 4, LIMIT * 4))

    try:
        child = subprocess.Popen([sys.executable, __file__, case], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, preexec_fn=start)
        if case == "join":
            child.stdout.readline()
            time.sleep(0.2)
            child.send_signal(signal.SIGINT)
        try:
            _, err = child.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            child.kill()
            child.communicate()
            return "hung"
        expected = -signal.SIGINT if case == "join" else 0
        if child.returncode != expected or "terminate" in err or "Fatal" in err:
            return f"exit status {child.returncode}: {err.strip()[-300:]}"
        return None
    finally:
        if group is not None:
            group.rmdir()


if __name__ == "__main__":
    result = CASES[sys.argv[1]]()
    sys.exit(result if isinstance(result, int) else 6)
