"""The Python module's build for setuptools (pyproject.toml): the package
is the one the project's CMake build makes (src/python/CMakeLists.txt), from
the same sources with the same flags, and is copied whole into the wheel."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pybind11
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def version():
    """The version, which the public header vantok/version.h alone sets and
    CMakeLists.txt's project() takes from there."""
    text = (ROOT / "include" / "vantok" / "version.h").read_text(encoding="utf-8")
    return ".".join(re.search(rf"^#define VANTOK_VERSION_{part} ([0-9]+)$", text, re.M)[1]
                    for part in ("MAJOR", "MINOR", "PATCH"))


class CMakeBuild(build_ext):
    """Builds the target vantok_python for the Python that runs the build and
    copies its package folder, the extension and the Python files, into the
    wheel's vantok/. CXXFLAGS and LDFLAGS reach the compiler as CMake reads
    them."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DVANTOK_TESTS=OFF", "-DVANTOK_PYTHON=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}",
                        f"-Dpybind11_DIR={pybind11.get_cmake_dir()}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "vantok_python",
                        "-j", str(os.cpu_count() or 1)], check=True)
        package = Path(self.get_ext_fullpath(ext.name)).parent
        shutil.copytree(build / "python" / "vantok", package, dirs_exist_ok=True)


setup(version=version(), packages=[], ext_modules=[Extension("vantok._vantok", [])],
      cmdclass={"build_ext": CMakeBuild})
