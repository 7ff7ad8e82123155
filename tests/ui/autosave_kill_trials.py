#!/usr/bin/env python3
"""SIGKILL at random moments of autosaves, then the next start, as a trial.

    autosave_kill_trials.py HELPER [RUNS] [SEED]

HELPER is autosave_kill_helper: its "write" mode autosaves one version after
the other of a text of a few megabytes until it is killed (SIGKILL: no
handler runs); its "start" mode is the next start, which reads what was
left (printing each entry's version, or "torn") and discards it. After the
next start, nothing may be left in the state folder. Prints the count of
each outcome; exits 1 on any torn entry or file left.
"""
import os
import random
import signal
import subprocess
import sys
import tempfile
import time


def main():
    helper = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 30)
    state = tempfile.mkdtemp(prefix="tondra-autosave-kill-")
    env = dict(os.environ, XDG_STATE_HOME=state, QT_QPA_PLATFORM="offscreen")
    folder = os.path.join(state, "tondra")
    outcomes = {}
    left = 0
    for _ in range(runs):
        writer = subprocess.Popen([helper, "write"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0.3, 1.0))
        writer.send_signal(signal.SIGKILL)
        writer.wait()
        found = subprocess.run([helper, "start"], env=env, capture_output=True, text=True,
                               check=True).stdout.split()
        for version in found or ["none"]:
            kind = "torn" if version == "torn" else "none" if version == "none" else "whole"
            outcomes[kind] = outcomes.get(kind, 0) + 1
        names = os.listdir(folder) if os.path.isdir(folder) else []
        left += len(names)
        for name in names:
            print("left:", name)
            os.unlink(os.path.join(folder, name))
    torn = outcomes.get("torn", 0)
    print(f"{runs} runs:", dict(sorted(outcomes.items())),
          f"torn {torn}, files left after the next start {left}")
    subprocess.run(["rm", "-rf", state], check=True)
    return 1 if torn or left else 0


if __name__ == "__main__":
    sys.exit(main())
