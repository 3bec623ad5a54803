# The extension: the C++ API and the core, compiled in from the repository's src/, so the
# package needs no shared library at run time. Metadata is in pyproject.toml.
import os

from pybind11.setup_helpers import Pybind11Extension
from setuptools import setup

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.relpath(os.path.join(HERE, "..", ".."), HERE)
CORE = ["src/password/digest.cpp", "src/password/password.cpp", "src/api/vostrel.cpp"]

setup(
    ext_modules=[
        Pybind11Extension(
            "vostrel._vostrel",
            ["src/module.cpp"] + [os.path.join(ROOT, f) for f in CORE],
            include_dirs=[os.path.join(ROOT, "src"), os.path.join(ROOT, "include")],
            cxx_std=20,
            # Hardened as Debian builds its packages, and exporting PyInit__vostrel alone.
            extra_compile_args=["-fstack-protector-strong", "-fstack-clash-protection",
                                "-fcf-protection=full", "-D_FORTIFY_SOURCE=2"],
            extra_link_args=["-Wl,--version-script=" + os.path.join(HERE, "src", "module.map"),
                             "-Wl,-z,relro", "-Wl,-z,now"],
        )
    ],
)
