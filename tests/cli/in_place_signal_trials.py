#!/usr/bin/env python3
"""Double Ctrl+C during in-place exports of tondra-run, as a repeatable trial.

    in_place_signal_trials.py TONDRA_RUN [RUNS] [SEED]

Each run exports a signal of 2^20 samples as text (about 21 MB) through a
symbolic link, so that the file behind it is written in place, and sends two
SIGINTs 0-5 ms apart at a random moment of the run. The file must then hold
its old content or the whole new one, never a mix, and no temporary file
may be left. Prints the count of each outcome; exits 1 on any torn file.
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
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 25)
    folder = tempfile.mkdtemp(prefix="tondra-in-place-")
    script = os.path.join(folder, "s.tnd")
    real = os.path.join(folder, "real.txt")
    link = os.path.join(folder, "link.txt")
    with open(script, "w") as f:
        f.write("!create(s; 2^20)\n!Formula(s; sin(n))\n")
    os.symlink("real.txt", link)
    env = dict(os.environ, XDG_STATE_HOME=os.path.join(folder, "state"))

    def start():
        return subprocess.Popen([binary, "--export", "s=" + link, script], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))

    def put_old():
        with open(real, "wb") as f:
            f.write(b"old\n")

    put_old()
    begin = time.monotonic()
    start().wait()
    length = time.monotonic() - begin
    with open(real, "rb") as f:
        new = f.read()
    outcomes = {}
    for _ in range(runs):
        put_old()
        child = start()
        time.sleep(rng.uniform(0.3 * length, length))
        child.send_signal(signal.SIGINT)
        time.sleep(rng.uniform(0, 0.005))
        child.send_signal(signal.SIGINT)
        child.wait()
        with open(real, "rb") as f:
            got = f.read()
        kind = "old" if got == b"old\n" else "new" if got == new else "torn"
        key = f"{kind}, status {child.returncode}"
        outcomes[key] = outcomes.get(key, 0) + 1
    left = [name for name in os.listdir(folder) if name.startswith(".")]
    torn = sum(count for key, count in outcomes.items() if key.startswith("torn"))
    print(f"{runs} runs of {length:.3f} s:", dict(sorted(outcomes.items())),
          f"torn {torn}, temporaries left {len(left)}")
    subprocess.run(["rm", "-rf", folder], check=True)
    return 1 if torn or left else 0


if __name__ == "__main__":
    sys.exit(main())
