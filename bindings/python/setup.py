# The extension: the C API and the core, compiled in, so the package needs no shared library at
# run time. Metadata is in pyproject.toml. csrc and cinclude are the repository's src/ and
# include/ (links in the repository, the files themselves in the sdist), so a wheel builds from
# a checkout and from the sdist alone.
from glob import glob

from setuptools import Extension, setup


def library_sources(*groups):
    """The library's sources of the groups, from the one list that CMake builds them from."""
    with open("csrc/sources.txt", encoding="utf-8") as f:
        lines = [line.split() for line in f if line.strip() and not line.startswith("#")]
    return ["csrc/" + path for group, path in lines if group in groups]


# The extension's own files, and the library's core, C API and code pages.
SOURCES = sorted(glob("src/*.cpp")) + library_sources("core", "capi", "codepage")

setup(
    ext_modules=[
        Extension(
            "vostrel._vostrel",
            SOURCES,
            include_dirs=["csrc", "cinclude"],
            language="c++",
            # Hardened as Debian builds its packages, and exporting PyInit__vostrel alone.
            extra_compile_args=["-std=c++20", "-fvisibility=hidden", "-fstack-protector-strong",
                                "-fstack-clash-protection", "-fcf-protection=full",
                                "-D_FORTIFY_SOURCE=3"],
            extra_link_args=["-Wl,--version-script=src/module.map", "-Wl,-z,relro",
                             "-Wl,-z,now"],
        )
    ],
)
