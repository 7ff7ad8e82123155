#!/usr/bin/python3
"""Throughput of the batch examples (examples/batch/) in files per second
for 1, 2, 4 and 8 workers, and the scaling efficiency (files/s with N
workers / (N x files/s with one)): GNU parallel and make -j over tondra-run,
and a Dask bag over the module on a LocalCluster (its start not counted).

    batch_bench.py [COUNT] [SECONDS]     (defaults: 400 files of 2 s)

Run with the built package on PYTHONPATH and TONDRA_RUN naming tondra-run
(./dev bench does)."""
import os
import pathlib
import subprocess
import sys
import tempfile
import time

BATCH = pathlib.Path(__file__).resolve().parents[1] / "examples" / "batch"
sys.path.insert(0, str(BATCH))
import dask_batch  # noqa: E402

WORKERS = [1, 2, 4, 8]


def command_rate(command, paths):
    start = time.monotonic()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return len(paths) / (time.monotonic() - start)


def dask_rate(paths, out, workers):
    results, seconds = dask_batch.run_bag(paths, out, workers)
    assert all(error is None for _, error in results)
    return len(paths) / seconds


def main(count="400", seconds="2"):
    run = os.environ.get("TONDRA_RUN", "tondra-run")
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        waves = tmp / "waves"
        subprocess.run([sys.executable, BATCH / "make_waves.py", waves, count, seconds],
                       check=True)
        paths = sorted(str(p) for p in waves.glob("*.wav"))
        ways = {
            "parallel": lambda n, out: command_rate(
                ["bash", BATCH / "parallel.sh", waves, out, str(n)], paths),
            "make -j": lambda n, out: command_rate(
                ["make", "-s", "-f", BATCH / "Makefile", "-j", str(n), f"IN={waves}",
                 f"OUT={out}", f"TONDRA_RUN={run}"], paths),
            "dask": lambda n, out: (out.mkdir(), dask_rate(paths, out, n))[1],
        }
        os.environ["TONDRA_RUN"] = run
        print(f"{len(paths)} files of {seconds} s, {os.cpu_count()} processors, "
              f"load {os.getloadavg()[0]:.1f}")
        for name, way in ways.items():
            rates = [way(n, tmp / f"{name[:4]}{n}") for n in WORKERS]
            cells = "  ".join(f"{n} workers {r:7.1f} files/s ({r / (n * rates[0]):4.0%})"
                              for n, r in zip(WORKERS, rates))
            print(f"{name:9} {cells}")


if __name__ == "__main__":
    main(*sys.argv[1:])
