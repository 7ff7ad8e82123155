#!/usr/bin/env python3
"""SIGKILL at random moments of in-place exports of tondra-run, as a trial.

    in_place_kill_trials.py TONDRA_RUN [RUNS] [SEED]

Each run exports a signal of 2^20 samples as text (about 21 MB) through a
symbolic link, so that the file behind it is written in place, and is
killed (SIGKILL: no handler runs) at a random moment of the run. Then the
next start (tondra-run with an empty script) runs. The file must hold its
old content or the whole new one, never a mix, and nothing may be left
beside it. Prints the count of each outcome; exits 1 on any torn file or
file left.
"""
import os
import random
import signal
import subprocess
import sys
import tempfile
import time


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 30)
    folder = tempfile.mkdtemp(prefix="tondra-in-place-kill-")
    env = dict(os.environ, XDG_STATE_HOME=os.path.join(folder, "state"))
    script = os.path.join(folder, "s.tnd")
    empty = os.path.join(folder, "empty.tnd")
    real = os.path.join(folder, "real.txt")
    link = os.path.join(folder, "link.txt")
    with open(script, "w") as f:
        f.write("!create(s; 2^20)\n!Formula(s; sin(n))\n")
    with open(empty, "w") as f:
        f.write("")
    os.symlink("real.txt", link)

    def start(*args):
        return subprocess.Popen([binary, *args], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def put_old():
        with open(real, "wb") as f:
            f.write(b"old\n")

    put_old()
    begin = time.monotonic()
    start("--export", "s=" + link, script).wait()
    length = time.monotonic() - begin
    with open(real, "rb") as f:
        new = f.read()
    outcomes = {}
    left = 0
    for _ in range(runs):
        put_old()
        child = start("--export", "s=" + link, script)
        time.sleep(rng.uniform(0.5 * length, 1.1 * length))
        child.send_signal(signal.SIGKILL)
        child.wait()
        with open(real, "rb") as f:
            cut = f.read() not in (b"old\n", new)
        cut = cut or any(name.startswith(".") for name in os.listdir(folder))
        if cut:
            outcomes["cut during the copy"] = outcomes.get("cut during the copy", 0) + 1
        start(empty).wait()
        with open(real, "rb") as f:
            got = f.read()
        kind = "old" if got == b"old\n" else "new" if got == new else "torn"
        outcomes[kind] = outcomes.get(kind, 0) + 1
        hidden = [name for name in os.listdir(folder) if name.startswith(".")]
        left += len(hidden)
        for name in hidden:
            os.unlink(os.path.join(folder, name))
    torn = outcomes.get("torn", 0)
    print(f"{runs} runs of {length:.3f} s:", dict(sorted(outcomes.items())),
          f"torn {torn}, temporaries left after the next start {left}")
    subprocess.run(["rm", "-rf", folder], check=True)
    return 1 if torn or left else 0


if __name__ == "__main__":
    sys.exit(main())
