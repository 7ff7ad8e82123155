#!/usr/bin/env python3
"""Overlapping in-place exports of one file by two tondra-runs, as a trial.

    in_place_overlap_trials.py TONDRA_RUN [RUNS] [SEED]

Each run starts a tondra-run exporting a large signal (about 21 MB as
text), and at a random moment late in its run a second one exporting a small
signal, so that their saves overlap; each writes through its own symbolic
link to the same file, so both write it in place. Both
must succeed and the file must then hold one of the two whole versions.
Prints the count of each outcome; exits 1 on any mixed file or failure.
"""
import os
import random
import subprocess
import sys
import tempfile
import time


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 30)
    folder = tempfile.mkdtemp(prefix="tondra-in-place-overlap-")
    env = dict(os.environ, XDG_STATE_HOME=os.path.join(folder, "state"))
    real = os.path.join(folder, "real.txt")
    scripts = {}
    for name, size in (("small", "2^10"), ("large", "2^20")):
        scripts[name] = os.path.join(folder, name + ".tnd")
        with open(scripts[name], "w") as f:
            f.write(f"!create(s; {size})\n!Formula(s; sin(n))\n")
        os.symlink("real.txt", os.path.join(folder, name + ".txt"))

    def start(name):
        link = os.path.join(folder, name + ".txt")
        return subprocess.Popen([binary, "--export", "s=" + link, scripts[name]], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    versions = {}
    lengths = {}
    for name in scripts:
        begin = time.monotonic()
        start(name).wait()
        lengths[name] = time.monotonic() - begin
        with open(real, "rb") as f:
            versions[f.read()] = name
    outcomes = {}
    for _ in range(runs):
        large = start("large")
        # The small save lands late in the large run, where its copy runs.
        time.sleep(max(0.0, rng.uniform(0.6, 1.0) * lengths["large"] - lengths["small"]))
        small = start("small")
        statuses = (large.wait(), small.wait())
        with open(real, "rb") as f:
            kind = versions.get(f.read(), "mixed")
        if statuses != (0, 0):
            kind = f"failed {statuses}"
        outcomes[kind] = outcomes.get(kind, 0) + 1
    bad = sum(count for kind, count in outcomes.items() if kind not in scripts)
    print(f"{runs} runs:", dict(sorted(outcomes.items())), f"mixed or failed {bad}")
    subprocess.run(["rm", "-rf", folder], check=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
