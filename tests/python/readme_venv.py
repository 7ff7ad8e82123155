#!/usr/bin/env python3
"""The README's lines, run as they are written: the virtual environment of
"From Python" (pip installs the source tree into it without any download),
then every batch example of "Many files" with that environment active.

    readme_venv.py SOURCE BUILD WORK

SOURCE is the repository, BUILD its build folder (tondra-run in BUILD/bin),
WORK an empty folder that becomes a copy of the repository's root made of
links, with `build` pointing at BUILD: the lines run there as they would in
a checkout. Each example must end with status 0 and write one spectrum per
wave file; then, with a file that is no wave file among them, end with
another status, name that file on standard error and still write the
others. Two changes to the cluster lines: the scheduler listens on
127.0.0.1 at a free port (HOST and 8786 in the README), so that runs at the
same time do not meet. sbatch is not run (no cluster scheduler here);
test_batch.py runs each task of the job array as Slurm starts it. CTest runs
this (python_readme_venv)."""
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys

TIMEOUT = 600


def section(readme, title):
    return readme.split(f"\n## {title}\n", 1)[1].split("\n## ", 1)[0]


def blocks(text):
    """The indented blocks of a section, each as its lines."""
    found, current = [], []
    for line in text.split("\n"):
        if line.startswith("    "):
            current.append(line[4:])
        elif current and line.strip():
            found.append(current)
            current = []
    return found + ([current] if current else [])


def bash(lines, work, env=None):
    script = "set -eo pipefail\n" + "\n".join(lines) + "\n"
    done = subprocess.run(["bash", "-c", script], cwd=work, capture_output=True, text=True,
                          timeout=TIMEOUT, env=env)
    return done


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def mirror(source, build, work):
    work.mkdir(parents=True, exist_ok=True)
    for entry in source.iterdir():
        if entry.name == ".git" or entry.name.startswith("build") or entry.name == "env":
            continue
        (work / entry.name).symlink_to(entry)
    (work / "build").symlink_to(build)


def check(done, what, want_ok, outputs, waves):
    spectra = sorted(p.stem for p in outputs.glob("*.txt")) if outputs.exists() else []
    good = sorted(p.stem for p in waves.glob("*.wav") if p.stem != "bad")
    problem = None
    if want_ok and done.returncode != 0:
        problem = f"ended with {done.returncode}"
    elif not want_ok and (done.returncode == 0 or "bad.wav" not in done.stderr):
        problem = f"ended with {done.returncode} and did not name bad.wav"
    elif spectra != good:
        problem = f"wrote {len(spectra)} spectra for {len(good)} good files"
    if problem:
        sys.exit(f"{what}: {problem}\n{done.stdout}\n{done.stderr}")
    print(f"ok: {what} ({'no file fails' if want_ok else 'bad.wav named'})")


def main(source, build, work):
    source, build, work = (pathlib.Path(p).resolve() for p in (source, build, work))
    readme = (source / "README.md").read_text()
    venv = next(b for b in blocks(section(readme, "From Python")) if "venv" in " ".join(b))
    batch = blocks(section(readme, "Many files"))
    local, cluster = batch[0], batch[1]
    if work.exists():
        shutil.rmtree(work)
    mirror(source, build, work)

    env = {**os.environ, "PIP_NO_INDEX": "1"}
    env.pop("PYTHONPATH", None)  # the environment's own tondra, not the build's
    done = bash(venv, work, env)
    if done.returncode != 0:
        sys.exit(f"the venv lines ended with {done.returncode}\n{done.stdout}\n{done.stderr}")
    imported = subprocess.run(
        [work / "env" / "bin" / "python", "-c",
         "import pathlib, tondra; print(tondra.__file__); "
         "assert pathlib.Path(tondra.__file__).with_name('__init__.pyi').exists(); "
         "assert tondra.Session().run('!create(s; 4)\\n!Fill(s; 2)\\n[s:3]*3').output == '6\\r\\n'"],
        cwd=work / "env", capture_output=True, text=True, env=env)
    if imported.returncode != 0 or not imported.stdout.startswith(str(work / "env")):
        sys.exit(f"the environment's tondra: {imported.stdout}{imported.stderr}")
    print("ok: the venv lines, tondra imported from", imported.stdout.strip())

    prelude, make_waves, *examples = [line for line in local if not line.startswith("#")]
    done = bash([prelude, make_waves], work, env)
    if done.returncode != 0:
        sys.exit(f"{make_waves}: {done.returncode}\n{done.stderr}")
    port = str(free_port())
    cluster = [line.replace("dask-scheduler", "dask-scheduler --host 127.0.0.1 --port " + port)
               .replace("HOST:8786", "127.0.0.1:" + port) for line in cluster]
    # Background jobs (the scheduler and its worker) end with the lines.
    cluster = ["trap 'kill $(jobs -p) 2>/dev/null' EXIT", *cluster]
    waves, outputs = work / "waves", work / "spectra"
    for want_ok in (True, False):
        if not want_ok:
            (waves / "bad.wav").write_bytes(b"RIFF" + b"\0" * 40)
        for what, lines in [(line, [line]) for line in examples] + [("the cluster", cluster)]:
            shutil.rmtree(outputs, ignore_errors=True)
            done = bash([prelude, *lines], work, env)
            check(done, what, want_ok, outputs, waves)
            if "dask_batch.py" in " ".join(lines) and "dashboard: " not in done.stderr:
                sys.exit(f"{what}: no word of the dashboard\n{done.stderr}")


if __name__ == "__main__":
    main(*sys.argv[1:])
