#!/usr/bin/env python3
"""Rewrites each .tar.gz named so that its bytes follow from its contents alone: the entries in
name order, dated SOURCE_DATE_EPOCH at the latest, owned by root, in a gzip stream that carries
neither a date nor a file name.

    reproducible-tar.py ARCHIVE.tar.gz..."""
import gzip
import io
import os
import sys
import tarfile

epoch = int(os.environ["SOURCE_DATE_EPOCH"])
for path in sys.argv[1:]:
    packed = io.BytesIO()
    with tarfile.open(path, "r:gz") as source, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as target:
        for member in sorted(source.getmembers(), key=lambda m: m.name):
            member.mtime = min(int(member.mtime), epoch)
            member.uid = member.gid = 0
            member.uname = member.gname = "root"
            member.pax_headers = {key: value for key, value in member.pax_headers.items()
                                  if key not in ("mtime", "atime", "ctime", "uid", "gid",
                                                 "uname", "gname")}
            target.addfile(member, source.extractfile(member) if member.isfile() else None)
    with open(path, "wb") as f, gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0) as out:
        out.write(packed.getvalue())
