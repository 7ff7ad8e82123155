"""Ctrl+C stops a long call in a Python program as the Stop button does."""
import os
import signal
import subprocess
import sys
import time

# Convolutions of 2.7e11 multiply-adds: seconds even on all cores, so that
# the signal always comes while they run.
PROGRAM = r"""
import sys, time, tondra
s = tondra.Session()
s.run("!create(k; 262144)\n!Fill(k; 1)\n!create(t; 1048576)\n!Fill(t; 2)")
for how in ("run", "call"):
    print("started", flush=True)
    try:
        if how == "run":
            s.run("a=1\n!Convolution(k; t)\nb=2")
        else:
            s.Convolution("k", "t")
        print("not interrupted")
    except KeyboardInterrupt:
        print("interrupted", time.monotonic(), flush=True)
    t = s.signals["t"].samples
    print(how, t.min(), t.max(), "a" in s.variables, "b" in s.variables, flush=True)
"""


def test_sigint_stops_run_and_call():
    child = subprocess.Popen([sys.executable, "-c", PROGRAM], stdout=subprocess.PIPE,
                             text=True, env=os.environ)
    try:
        for how in ("run", "call"):
            assert child.stdout.readline() == "started\n"
            time.sleep(0.3)
            child.send_signal(signal.SIGINT)
            sent = time.monotonic()
            word, at = child.stdout.readline().split()
            assert word == "interrupted"
            assert float(at) - sent < 1.0
            assert child.stdout.readline() == f"{how} 2.0 2.0 True False\n"
        assert child.wait(timeout=30) == 0
    finally:
        child.kill()



FORKED = r"""
import os, time, tondra
tondra.Session().run("1")  # the parent's watcher runs before the fork
if os.fork() == 0:
    s = tondra.Session()
    s.run("!create(k; 262144)\n!create(t; 1048576)")
    print("started", os.getpid(), flush=True)
    try:
        s.Convolution("k", "t")
    except KeyboardInterrupt:
        print("interrupted", time.monotonic(), flush=True)
    os._exit(0)
"""


def test_sigint_stops_a_call_in_a_forked_child():
    parent = subprocess.Popen([sys.executable, "-c", FORKED], stdout=subprocess.PIPE, text=True)
    word, pid = parent.stdout.readline().split()
    assert word == "started"
    try:
        time.sleep(0.3)
        os.kill(int(pid), signal.SIGINT)
        sent = time.monotonic()
        word, at = parent.stdout.readline().split()
        assert word == "interrupted" and float(at) - sent < 1.0
    finally:
        parent.kill()
        try:
            os.kill(int(pid), signal.SIGKILL)
        except ProcessLookupError:
            pass


# What daemonising code does: every descriptor above 2 closed, and new ones
# (a pipe here) at their numbers. Calls then cost no CPU between them, leave
# the pipe's data alone, and Ctrl+C still stops one.
CLOSED = r"""
import os, sys, time, tondra
s = tondra.Session()
s.run("!create(k; 262144)\n!create(t; 1048576)\n!create(a; 8192)\n!FFT(a)", check=True)
os.closerange(3, 256)
r, w = os.pipe()
os.write(w, b"not the module's")
cpu, start = time.process_time(), time.monotonic()
while time.monotonic() - start < float(sys.argv[1]):
    s.run("!FFT(a)\n!TFF(a)", check=True)
    time.sleep(0.02)
print(f"{(time.process_time() - cpu) / (time.monotonic() - start):.4f}", flush=True)
os.set_blocking(r, False)
print(os.read(r, 100).decode(), flush=True)
print("started", flush=True)
try:
    s.Convolution("k", "t")
except KeyboardInterrupt:
    print("interrupted", time.monotonic(), flush=True)
"""


def test_calls_after_the_descriptors_were_closed(seconds=os.environ.get("CLOSED_SECONDS", "2")):
    """CLOSED_SECONDS=10 for a longer run."""
    child = subprocess.Popen([sys.executable, "-c", CLOSED, seconds], stdout=subprocess.PIPE,
                             text=True)
    try:
        assert float(child.stdout.readline()) < 0.05  # CPU time per second of calls
        assert child.stdout.readline() == "not the module's\n"
        assert child.stdout.readline() == "started\n"
        time.sleep(0.3)
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        word, at = child.stdout.readline().split()
        assert word == "interrupted" and float(at) - sent < 1.0
        assert child.wait(timeout=30) == 0
    finally:
        child.kill()
