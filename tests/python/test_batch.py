"""The batch examples over 50 generated wave files, each against a
sequential run of tondra-run over the same files."""
import os
import pathlib
import subprocess
import sys

import pytest

from conftest import TONDRA_RUN

BATCH = pathlib.Path(__file__).resolve().parents[2] / "examples" / "batch"
WORKERS = "4"


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    """The inputs, and what tondra-run gives for each, one file after another."""
    root = tmp_path_factory.mktemp("batch")
    waves, expected = root / "waves", root / "expected"
    subprocess.run([sys.executable, BATCH / "make_waves.py", waves, "50", "0.1"], check=True)
    expected.mkdir()
    for wave in sorted(waves.iterdir()):
        subprocess.run([TONDRA_RUN, "--import", f"x={wave}", "--export",
                        f"y={expected / wave.stem}.txt", BATCH / "spectrum.tnd"],
                       check=True, stdout=subprocess.DEVNULL)
    return root, waves, expected


def outputs(folder):
    return {p.name: p.read_bytes() for p in sorted(folder.iterdir())}


def check(out, expected):
    got, want = outputs(out), outputs(expected)
    assert len(want) == 50 and got == want


def test_gnu_parallel(files):
    root, waves, expected = files
    subprocess.run(["bash", BATCH / "parallel.sh", waves, root / "parallel", WORKERS],
                   check=True, env={**os.environ, "TONDRA_RUN": str(TONDRA_RUN)})
    check(root / "parallel", expected)


def test_make(files):
    root, waves, expected = files
    subprocess.run(["make", "-s", "-f", BATCH / "Makefile", "-j", WORKERS, f"IN={waves}",
                    f"OUT={root / 'make'}", f"TONDRA_RUN={TONDRA_RUN}"], check=True)
    check(root / "make", expected)
    again = subprocess.run(["make", "-f", BATCH / "Makefile", f"IN={waves}",
                            f"OUT={root / 'make'}", f"TONDRA_RUN={TONDRA_RUN}"],
                           check=True, capture_output=True, text=True)
    assert "Nothing to be done" in again.stdout  # everything is up to date


@pytest.mark.parametrize("how", [["--workers", WORKERS], ["--sequential"]])
def test_dask_bag(files, how):
    root, waves, expected = files
    out = root / ("dask" + how[0])
    done = subprocess.run([sys.executable, BATCH / "dask_batch.py", waves, out, *how],
                          check=True, capture_output=True, text=True)
    assert done.stdout.startswith("50 files in ")
    check(out, expected)


def test_job_array_tasks(files):
    """Each task as the scheduler starts it: its index in the environment,
    from the submit folder."""
    root, waves, expected = files
    for k in range(50):
        subprocess.run(["bash", BATCH / "jobarray.sh", waves, root / "array"], check=True,
                       cwd=BATCH.parents[1], env={**os.environ, "SLURM_ARRAY_TASK_ID": str(k),
                                                  "TONDRA_RUN": str(TONDRA_RUN)})
    check(root / "array", expected)


@pytest.fixture(scope="module")
def broken(tmp_path_factory):
    """Four good files and one that is no wave file (tone002.wav)."""
    waves = tmp_path_factory.mktemp("broken")
    subprocess.run([sys.executable, BATCH / "make_waves.py", waves, "5", "0.1"], check=True)
    (waves / "tone002.wav").write_bytes(b"RIFF" + b"\0" * 40)
    return waves


def check_carried_on(done, out):
    assert done.returncode != 0
    assert "tone002" in done.stderr
    assert sorted(p.name for p in out.iterdir()) == [
        f"tone00{k}.txt" for k in (0, 1, 3, 4)]


@pytest.mark.parametrize("how", ["parallel", "make", "dask", "dask-sequential", "jobarray"])
def test_a_broken_file_is_named_and_the_others_go_on(broken, tmp_path, how):
    out = tmp_path / "out"
    env = {**os.environ, "TONDRA_RUN": str(TONDRA_RUN)}
    if how == "jobarray":
        codes, errors = [], ""
        for k in range(5):
            done = subprocess.run(["bash", BATCH / "jobarray.sh", broken, out], cwd=BATCH.parents[1],
                                  env={**env, "SLURM_ARRAY_TASK_ID": str(k)},
                                  capture_output=True, text=True)
            codes.append(done.returncode)
            errors += done.stderr
        assert [c != 0 for c in codes] == [False, False, True, False, False]
        done = subprocess.CompletedProcess([], 1, "", errors)
    else:
        command = {
            "parallel": ["bash", BATCH / "parallel.sh", broken, out, WORKERS],
            "make": ["make", "-s", "-f", BATCH / "Makefile", "-j", WORKERS, f"IN={broken}",
                     f"OUT={out}", f"TONDRA_RUN={TONDRA_RUN}"],
            "dask": [sys.executable, BATCH / "dask_batch.py", broken, out, "--workers", "2"],
            "dask-sequential": [sys.executable, BATCH / "dask_batch.py", broken, out,
                                "--sequential"],
        }[how]
        done = subprocess.run(command, env=env, capture_output=True, text=True)
    check_carried_on(done, out)


def test_dask_bag_on_a_scheduler(files):
    """The cluster way: the example connects to a scheduler it is given."""
    from distributed import LocalCluster

    root, waves, expected = files
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster:
        subprocess.run([sys.executable, BATCH / "dask_batch.py", waves, root / "scheduler",
                        "--scheduler", cluster.scheduler_address], check=True,
                       capture_output=True)
    check(root / "scheduler", expected)
