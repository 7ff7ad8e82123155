#!/usr/bin/env bash
# pip_install.sh PYTHON SOURCE VENV: installs the source tree into a fresh
# virtual environment without any download and imports the result there.
set -euo pipefail
python=$1 source=$2 venv=$3
rm -rf "$venv"
"$python" -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --quiet --no-build-isolation --no-index "$source"
cd "$venv"
"$venv/bin/python" - <<'PY'
import pathlib, tondra
assert tondra.__file__.startswith(str(pathlib.Path.cwd())), tondra.__file__
assert pathlib.Path(tondra.__file__).with_name("__init__.pyi").exists()
assert tondra.Session().run("!create(s; 4)\n!Fill(s; 2)\n[s:3]*3").output == "6\r\n"
PY
