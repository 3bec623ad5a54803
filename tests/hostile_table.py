#!/usr/bin/env python3
"""Writes the cases of hostile_cases.json that the C++ API, the C API or the exports run as C++
initializers of vostrel::test::HostileCase (hostile_cases.h), for hostile_test.cpp and
hostile_c_test.cpp.

Usage: hostile_table.py TABLE.json OUT.inc

A text becomes its UTF-8 bytes, every byte escaped, with its size (so a zero byte stays in it);
the expected value becomes its JSON text with sorted keys and no spaces, which the runner writes
for its own result; a refusal's message is the sentence every refusal of the case gives. A text
given as {"repeat": T, "times": N} is T written N times (a megabyte stays a line of the table).
A case for these surfaces whose input has no bytes (a lone surrogate) or no
such argument stops the build.
"""
import json
import sys

SURFACES = ("cxx", "dll", "c")
TEXTS = ("name", "password", "key", "text", "answer")
SIGNED = ("challenge", "version", "seconds", "millis", "word", "info", "flags", "dst_hours",
          "zone_hours")


def c_string(data):
    plain = lambda b: 0x20 <= b < 0x7F and b not in b'"\\?'
    return '"' + "".join(chr(b) if plain(b) else f"\\{b:03o}" for b in data) + '"'


def c_text(value):
    if value is None:
        return "{}"
    if isinstance(value, dict):
        if set(value) != {"repeat", "times"} or int(value["times"]) < 1:
            raise ValueError(f"{value!r}: a repeated text is {{repeat, times}}, times at least 1")
        text = c_text(value["repeat"])
        return text[:-1] + f", {int(value['times'])}" + "}"
    try:
        data = value.encode("utf-8")
    except UnicodeEncodeError:  # a lone surrogate: no bytes stand for it
        raise ValueError(f"{value!r} has no UTF-8 bytes: leave the case to the text surfaces")
    return "{" + c_string(data) + f", {len(data)}" + "}"


def initializer(case):
    args = case["args"]
    # A null millis is none, as an absent one.
    args = {name: value for name, value in args.items() if value is not None or name in TEXTS}
    unknown = set(args) - set(TEXTS) - set(SIGNED) - {"encoding", "value"}
    if unknown:
        raise ValueError(f"case {case['id']!r}: no such argument here: {sorted(unknown)}")
    surfaces = case.get("surfaces", SURFACES)
    fields = [f".id = {c_string(case['id'].encode('utf-8'))}",
              f".call = {c_string(case['call'].encode('ascii'))}",
              f".for_cxx = {'true' if 'cxx' in surfaces else 'false'}",
              f".for_dll = {'true' if 'dll' in surfaces else 'false'}",
              f".for_c = {'true' if 'c' in surfaces else 'false'}"]
    # Every field, in the order of HostileCase, "{}" or nullptr where the case gives none.
    fields += [f".{name} = {c_text(args.get(name))}" for name in TEXTS]
    encoding = args.get("encoding")
    fields.append(f".encoding = {c_string(encoding.encode('ascii')) if encoding else 'nullptr'}")
    fields += [f".{name} = {{true, {int(args[name])}LL}}" if name in args else f".{name} = {{}}"
               for name in SIGNED]
    fields.append(f".value = {{true, {int(args['value'])}ULL}}" if "value" in args
                  else ".value = {}")
    if "value" in case["expect"]:
        expected = json.dumps(case["expect"]["value"], sort_keys=True, separators=(",", ":"),
                              ensure_ascii=False)
        fields.append(f".expected = {c_string(expected.encode('utf-8'))}")
    elif case["expect"] == {"refused": True}:
        fields.append(".expected = nullptr")
    else:
        raise ValueError(f"case {case['id']!r}: expect is neither a value nor a refusal")
    # The C and the C++ API give the core's sentence as it is: each refusal of theirs names it.
    message = case.get("message")
    if (message is not None) != ("value" not in case["expect"] and
                                 any(s in surfaces for s in ("c", "cxx"))):
        raise ValueError(f"case {case['id']!r}: a message belongs to each refusal that the C or "
                         "the C++ API runs, and to no other case")
    if message is not None:
        fields.append(f".message = {c_string(message.encode('utf-8'))}")
    return "{" + ", ".join(fields) + "},\n"


def main(table, out):
    with open(table, encoding="utf-8") as f:
        cases = json.load(f)["cases"]
    ids = [c["id"] for c in cases]
    if len(set(ids)) != len(ids):
        raise ValueError("the ids of the cases are not unique")
    lines = [initializer(c) for c in cases
             if any(s in c.get("surfaces", SURFACES) for s in SURFACES)]
    text = "// Made from hostile_cases.json by hostile_table.py.\n" + "".join(lines)
    try:
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return  # unchanged: nothing to compile again
    except FileNotFoundError:
        pass
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
