"""Builds the extension tondra._core with the project's CMake build (the
core without the desktop program, tests or benchmarks) for the Python that
runs pip, and puts the package with its type stubs into the wheel."""
import importlib.util
import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DTONDRA_GUI=OFF", "-DTONDRA_TESTS=OFF", "-DTONDRA_BENCH=OFF",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        jobs = str(min(6, os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(build), "--target", "tondra_python_package",
                        "-j", jobs], check=True)
        package = build / "python" / "tondra"
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        for built in package.iterdir():
            if built.suffix != ".py":
                shutil.copy2(built, target.parent / built.name)


# Without these pip fails later with a message that names neither (for
# wheel: "invalid command 'bdist_wheel'").
MISSING = [name for name in ("numpy", "wheel") if importlib.util.find_spec(name) is None]
if MISSING:
    sys.exit(f"{sys.executable} has no {' and no '.join(MISSING)}: install tondra with a python3 "
             "that has both (on Debian 12 /usr/bin/python3 with python3-numpy and python3-wheel), "
             "into a virtual environment made with --system-site-packages")

(ROOT / "build-pip").mkdir(exist_ok=True)
setup(ext_modules=[Extension("tondra._core", sources=[])], cmdclass={"build_ext": CMakeBuild},
      package_data={"tondra": ["__init__.pyi", "py.typed"]},
      # Apart from the CMake build in build/.
      options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}})
