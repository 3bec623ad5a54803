#!/usr/bin/python3
"""The Windows images as a binary review reads them (BinSkim's EnableControlFlowGuard,
EnableShadowStack and EnableAddressSpaceLayoutRandomization, and the marks beside them).

Usage: pe_review.py PATH...: each PATH an image, or a folder whose every .dll and .exe is read.
Every image must carry:
  - DYNAMIC_BASE, NX_COMPAT and GUARD_CF; HIGH_ENTROPY_VA on x64 and ARM64; NO_SEH on i386;
  - on x64, CET_COMPAT in the extended DLL characteristics (the debug directory's
    EX_DLLCHARACTERISTICS entry);
  - a load configuration whose size covers the guard fields, with the guard's check pointer
    (and on x64 its dispatch pointer), a table of valid call targets that holds every export,
    and guard flags saying the code is instrumented and the table present;
  - a relocation directory, and relocations not stripped: the loader can move it.
Prints one line per image and each missing mark, and fails when one is missing."""

import pathlib
import sys

try:
    import pefile
except ImportError:
    sys.exit("pe_review.py: pefile is missing (Debian's python3-pefile)")

MACHINE_I386, MACHINE_AMD64, MACHINE_ARM64 = 0x14C, 0x8664, 0xAA64
DYNAMIC_BASE, NX_COMPAT, HIGH_ENTROPY_VA = 0x0040, 0x0100, 0x0020
NO_SEH, GUARD_CF = 0x0400, 0x4000
RELOCS_STRIPPED = 0x0001
DEBUG_TYPE_EX_DLLCHARACTERISTICS = 20
EX_CET_COMPAT = 0x01
CF_INSTRUMENTED, CF_FUNCTION_TABLE_PRESENT = 0x100, 0x400
CF_TABLE_STRIDE_SHIFT = 28
# The end of GuardFlags in IMAGE_LOAD_CONFIG_DIRECTORY32 and 64.
GUARD_FIELDS_END = {False: 0x5C, True: 0x94}


def extended_characteristics(pe):
    for entry in getattr(pe, "DIRECTORY_ENTRY_DEBUG", []):
        if entry.struct.Type == DEBUG_TYPE_EX_DLLCHARACTERISTICS and entry.struct.SizeOfData >= 4:
            return pe.get_dword_from_offset(entry.struct.PointerToRawData)
    return None


def guard_targets(pe, config):
    """The RVAs of the table of valid call targets."""
    stride = 4 + (config.GuardFlags >> CF_TABLE_STRIDE_SHIFT & 0xF)
    start = config.GuardCFFunctionTable - pe.OPTIONAL_HEADER.ImageBase
    data = pe.get_data(start, stride * config.GuardCFFunctionCount)
    return {int.from_bytes(data[i:i + 4], "little") for i in range(0, len(data), stride)}


def review(path):
    """The marks that the image at path lacks."""
    pe = pefile.PE(str(path))
    machine = pe.FILE_HEADER.Machine
    wide = pe.OPTIONAL_HEADER.Magic == 0x20B
    marks = pe.OPTIONAL_HEADER.DllCharacteristics
    missing = []

    required = {"DYNAMIC_BASE": DYNAMIC_BASE, "NX_COMPAT": NX_COMPAT, "GUARD_CF": GUARD_CF}
    if machine in (MACHINE_AMD64, MACHINE_ARM64):
        required["HIGH_ENTROPY_VA"] = HIGH_ENTROPY_VA
    if machine == MACHINE_I386:
        required["NO_SEH"] = NO_SEH
    missing += [name for name, bit in required.items() if not marks & bit]

    if machine == MACHINE_AMD64:
        extended = extended_characteristics(pe)
        if extended is None or not extended & EX_CET_COMPAT:
            missing.append("CET_COMPAT")

    config = getattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG", None)
    if config is None:
        missing.append("load configuration")
    else:
        config = config.struct
        if config.Size < GUARD_FIELDS_END[wide]:
            missing.append(f"load configuration of {config.Size} bytes: no guard fields")
        else:
            if not config.GuardCFCheckFunctionPointer:
                missing.append("GuardCFCheckFunctionPointer")
            if machine == MACHINE_AMD64 and not config.GuardCFDispatchFunctionPointer:
                missing.append("GuardCFDispatchFunctionPointer")
            if not config.GuardCFFunctionTable or not config.GuardCFFunctionCount:
                missing.append("GuardCFFunctionTable/Count")
            for name, bit in (("CF_INSTRUMENTED", CF_INSTRUMENTED),
                              ("CF_FUNCTION_TABLE_PRESENT", CF_FUNCTION_TABLE_PRESENT)):
                if not config.GuardFlags & bit:
                    missing.append(f"GuardFlags {name}")
            if config.GuardCFFunctionTable and config.GuardCFFunctionCount:
                targets = guard_targets(pe, config)
                exports = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
                for symbol in exports.symbols if exports else []:
                    if symbol.address not in targets:
                        name = symbol.name.decode() if symbol.name else f"#{symbol.ordinal}"
                        missing.append(f"export {name} in GuardCFFunctionTable")

    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY[
        "IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    if not relocations.Size:
        missing.append("relocation directory")
    if pe.FILE_HEADER.Characteristics & RELOCS_STRIPPED:
        missing.append("relocations (RELOCS_STRIPPED)")
    return missing


def main(arguments):
    if not arguments:
        sys.exit(__doc__)
    images = []
    for argument in map(pathlib.Path, arguments):
        if argument.is_dir():
            images += sorted(p for p in argument.rglob("*") if p.suffix.lower() in (".dll", ".exe"))
        else:
            images.append(argument)
    if not images:
        sys.exit(f"pe_review.py: no image in {' '.join(arguments)}")
    failed = 0
    for image in images:
        missing = review(image)
        print(f"{image}: {'missing ' + ', '.join(missing) if missing else 'every mark'}")
        failed += bool(missing)
    if failed:
        sys.exit(f"pe_review.py: {failed} of {len(images)} images lack a mark")


if __name__ == "__main__":
    main(sys.argv[1:])
