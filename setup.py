# SPDX-License-Identifier: MIT
"""Builds the Python package vs_html: its compiled module vs_html._native comes from the
project's CMake build (-DVSHTML_PYTHON=ON), with the interpreter that runs this script; the
package's Python files are those of python/vs_html/. Needs CMake, a C++20 compiler, Python's
headers and pybind11 (its CMake files: Debian's pybind11-dev, or the pybind11 Python package).
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def version():
    cmake = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(vs_html\s+VERSION\s+([0-9.]+)", cmake).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DVSHTML_PYTHON=ON", "-DVSHTML_TESTS=OFF", "-DVSHTML_BENCH=OFF",
            "-DVSHTML_INSTALL=OFF", "-DPython3_EXECUTABLE=" + sys.executable,
        ]
        if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        try:
            import pybind11  # the Python package's CMake files, when it is there
            configure.append("-Dpybind11_DIR=" + pybind11.get_cmake_dir())
        except ImportError:
            pass
        done = subprocess.run(configure, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True)
        sys.stdout.write(done.stdout)
        if done.returncode != 0 or "Python package is skipped" in done.stdout:
            raise SystemExit("vs_html: CMake could not configure the Python module (see above)")
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(os.cpu_count() or 1, 6))
        subprocess.check_call(["cmake", "--build", str(build), "--target", "vs_html_python",
                               "--parallel", jobs])
        built = sorted((build / "python" / "vs_html").glob("_native*.so"))
        if not built:
            raise SystemExit("vs_html: the build made no module")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=version(),
    packages=["vs_html"],
    package_dir={"": "python"},
    package_data={"vs_html": ["*.pyi", "py.typed"]},
    ext_modules=[Extension("vs_html._native", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the CMake build folders (build/ and the others .gitignore names), not in them.
    options={"build": {"build_base": "build-python"}},
    zip_safe=False,
)
