#!/usr/bin/env python3
"""A Dask bag over the Python module: spectrum.tnd for every wave file of
IN, the spectrum y of each written as OUT/NAME.txt exactly as tondra-run's
--export writes it (one sample per line, %.17g).

    dask_batch.py IN OUT [--workers N] [--scheduler ADDRESS] [--sequential]

Without --scheduler a distributed.LocalCluster of N worker processes (one
thread each, default 4) runs on this machine, each running the module in
process (no process per file) on one core. With --scheduler the same code
runs on a cluster whose scheduler listens at ADDRESS (tcp://host:8786),
whose workers can import tondra and read IN and OUT (start them with
TONDRA_THREADS=1 for one core each). --sequential runs the files one after
the other in this process, without Dask.

The first line on standard error says where the dashboard is (a local
cluster's on a free port, http://127.0.0.1:PORT/status), or that there is
none: Dask serves it only where bokeh is installed (Debian 12 has no package
of it; install bokeh into the environment that runs the scheduler).

Run it with a python3 that imports tondra (the one of a virtual environment
where it is installed, active): the first line finds python3 on PATH.

A file that cannot be read or run is reported and the others go on; the
exit status is then 1, and standard error names every failed file.
"""
import argparse
import contextlib
import importlib.util
import os
import pathlib
import sys
import time

import tondra

SCRIPT = (pathlib.Path(__file__).resolve().parent / "spectrum.tnd").read_text()


def process(path, out):
    """Runs the script over one file in a session of its own: (file name,
    None) when it went right, else (file name, what went wrong)."""
    try:
        with tondra.Session() as session:
            session.read_wave("x", path)
            session.run(SCRIPT, check=True)
            target = pathlib.Path(out) / (pathlib.Path(path).stem + ".txt")
            target.write_text("".join("%.17g\n" % v for v in session.signals["y"].samples))
        return pathlib.Path(path).name, None
    except (tondra.TondraError, OSError) as error:
        return pathlib.Path(path).name, str(error)


def warm_up():
    """Imports the module in a worker and starts its thread pool, before the
    files are timed."""
    with tondra.Session() as session:
        session.run("!create(s; 64)\n!SpDens(s)", check=True)


def local_cluster(workers):
    from distributed import LocalCluster

    # One core per worker process: the workers run side by side, so the
    # module's own threads would only compete for the same cores.
    os.environ.setdefault("TONDRA_THREADS", "1")
    # Any free port: the dashboard (with bokeh) and the scheduler's other
    # pages never collide with another cluster's.
    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                        dashboard_address=":0")


def dashboard(client, scheduler):
    """Where the cluster's dashboard is, or why there is none."""
    if scheduler:
        return f"dashboard: {client.dashboard_link} (served where the scheduler has bokeh)"
    if importlib.util.find_spec("bokeh") is None:
        return "dashboard: none, bokeh is not installed (install it for the dashboard)"
    return f"dashboard: {client.dashboard_link}"


def run_bag(paths, out, workers=4, scheduler=None):
    """The results of process() for every path, and the seconds the files
    took (the cluster's start and the workers' import of the module not
    counted)."""
    import dask.bag
    from distributed import Client

    with contextlib.ExitStack() as stack:
        if scheduler:
            client = stack.enter_context(Client(scheduler))
        else:
            client = stack.enter_context(Client(stack.enter_context(local_cluster(workers))))
            client.wait_for_workers(workers)
        print(dashboard(client, scheduler), file=sys.stderr, flush=True)
        client.run(warm_up)
        partitions = max(1, min(len(paths), 8 * len(client.scheduler_info()["workers"])))
        start = time.monotonic()
        bag = dask.bag.from_sequence(paths, npartitions=partitions)
        results = client.compute(bag.map(process, str(out))).result()
        return results, time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("inputs", type=pathlib.Path)
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--scheduler")
    parser.add_argument("--sequential", action="store_true")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    paths = sorted(str(p) for p in args.inputs.glob("*.wav"))
    if args.sequential:
        start = time.monotonic()
        results = [process(p, args.out) for p in paths]
        seconds = time.monotonic() - start
    else:
        results, seconds = run_bag(paths, args.out, args.workers, args.scheduler)
    failed = [(name, error) for name, error in results if error is not None]
    done = len(results) - len(failed)
    print(f"{done} files in {seconds:.2f} s: {done / max(seconds, 1e-9):.1f} files/s")
    for name, error in failed:
        print(f"{name}: {error}", file=sys.stderr)
    if failed:
        sys.exit(f"{len(failed)} of {len(results)} files failed: "
                 + ", ".join(name for name, _ in failed))


if __name__ == "__main__":
    main()
