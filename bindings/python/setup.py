# The extension: the C++ API and the core, compiled in, so the package needs no shared library
# at run time. Metadata is in pyproject.toml. csrc and cinclude are the repository's src/ and
# include/ (links in the repository, the files themselves in the sdist), so a wheel builds from
# a checkout and from the sdist alone.
from pybind11.setup_helpers import Pybind11Extension
from setuptools import setup

CORE = ["csrc/password/digest.cpp", "csrc/password/password.cpp", "csrc/api/vostrel.cpp"]

setup(
    ext_modules=[
        Pybind11Extension(
            "vostrel._vostrel",
            ["src/module.cpp"] + CORE,
            include_dirs=["csrc", "cinclude"],
            cxx_std=20,
            # Hardened as Debian builds its packages, and exporting PyInit__vostrel alone.
            extra_compile_args=["-fstack-protector-strong", "-fstack-clash-protection",
                                "-fcf-protection=full", "-D_FORTIFY_SOURCE=3"],
            extra_link_args=["-Wl,--version-script=src/module.map", "-Wl,-z,relro",
                             "-Wl,-z,now"],
        )
    ],
)
