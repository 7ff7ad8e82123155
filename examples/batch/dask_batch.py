#!/usr/bin/python3
"""A Dask bag over the Python module: spectrum.tnd for every wave file of
IN, the spectrum y of each written as OUT/NAME.txt exactly as tondra-run's
--export writes it (one sample per line, %.17g).

    dask_batch.py IN OUT [--workers N] [--scheduler ADDRESS] [--sequential]

Without --scheduler a distributed.LocalCluster of N worker processes (one
thread each, default 4) runs on this machine; with it the same code runs on
a cluster whose scheduler listens at ADDRESS (tcp://host:8786), whose
workers can import tondra and read IN and OUT. --sequential runs the files
one after the other in this process, without Dask.
"""
import argparse
import contextlib
import pathlib
import time

import tondra

SCRIPT = (pathlib.Path(__file__).resolve().parent / "spectrum.tnd").read_text()


def process(path, out):
    """Runs the script over one file in a session of its own."""
    session = tondra.Session()
    session.read_wave("x", path)
    result = session.run(SCRIPT)
    if not result.ok:
        raise RuntimeError(f"{path}: line {result.line}, column {result.column}: "
                           f"{result.message}")
    target = pathlib.Path(out) / (pathlib.Path(path).stem + ".txt")
    target.write_text("".join("%.17g\n" % v for v in session.signals["y"].samples))
    return target.name


def run_bag(paths, out, workers=4, scheduler=None):
    import dask.bag
    from distributed import Client, LocalCluster

    with contextlib.ExitStack() as stack:
        if scheduler:
            client = stack.enter_context(Client(scheduler))
        else:
            cluster = stack.enter_context(LocalCluster(
                n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None))
            client = stack.enter_context(Client(cluster))
        bag = dask.bag.from_sequence(paths, npartitions=max(1, min(len(paths), 4 * workers)))
        return client.compute(bag.map(process, str(out))).result()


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
    start = time.monotonic()
    if args.sequential:
        done = [process(p, args.out) for p in paths]
    else:
        done = run_bag(paths, args.out, args.workers, args.scheduler)
    seconds = time.monotonic() - start
    print(f"{len(done)} files in {seconds:.2f} s: {len(done) / seconds:.1f} files/s")


if __name__ == "__main__":
    main()
