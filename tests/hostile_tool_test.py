#!/usr/bin/env python3
"""The table of hostile and edge cases that every surface runs (hostile_cases.json), through the
vostrel tool, natively or under Wine:

    hostile_tool_test.py TOOL                 # natively
    hostile_tool_test.py /usr/bin/wine TOOL   # vostrel.exe under Wine

Each case whose call the tool has gives its value, or a refusal: exit status 2 with a message on
standard error that shows neither the password nor the key. The password goes in on standard
input and the key through an environment variable, as a user who keeps them off the command line
passes them. The tool reads a key text strictly (--key-env) or as the DLL does (--lenient-key);
it prints no key, so a key case reads as the key K when its change string is the one that K's own
text gives. The tool has no call that parses or formats an ISO 8601 text with an offset or millis,
nor one that packs an info word, so those cases are left to the libraries.
"""
import json
import os
import pathlib
import subprocess
import sys

COMMAND = sys.argv[1:]
if not COMMAND or not os.path.exists(COMMAND[-1]):
    sys.exit("usage: hostile_tool_test.py [wine] TOOL")
TABLE = pathlib.Path(__file__).resolve().parent / "hostile_cases.json"
KEY_VARIABLE = "VOSTREL_HOSTILE_KEY"


class Inexpressible(Exception):
    """An input the tool cannot be given as the case gives it."""


class Refused(Exception):
    pass


def run(args, password=None, key=None):
    env = dict(os.environ)
    env.pop(KEY_VARIABLE, None)
    if key is not None:
        env[KEY_VARIABLE] = key
    stdin = None
    if password is not None:
        if "\n" in password or "\r" in password or "\0" in password:
            raise Inexpressible("a password with a line break or a zero byte")
        stdin = (password + "\n").encode("utf-8")
    for text in args:
        if "\0" in text:
            raise Inexpressible("a zero byte on the command line")
    done = subprocess.run(COMMAND + ["--json"] + args, input=stdin, env=env, capture_output=True,
                          timeout=60, check=False)
    err = done.stderr.decode("utf-8", "replace")
    for secret in (password, key):
        if secret and secret in err:
            raise AssertionError(f"standard error shows a secret: {err!r}")
    if done.returncode == 2:
        if not err.strip():
            raise AssertionError("status 2 without a message")
        raise Refused(err)
    if done.returncode not in (0, 1):
        raise AssertionError(f"status {done.returncode}: {err!r}")
    return done.returncode, json.loads(done.stdout)


def credentials(a, lenient=False):
    args = [f"--name={a['name']}", "--password-stdin", f"--version={a.get('version', 0x104001)}"]
    if "encoding" in a:
        args.append(f"--encoding={a['encoding']}")
    if a.get("key") is not None:
        args += [f"--key-env={KEY_VARIABLE}"] + (["--lenient-key"] if lenient else [])
    return args


def change(a, lenient=False):
    status, out = run(["change"] + credentials(a, lenient), a["password"], a.get("key"))
    assert status == 0, status
    return out["change"]


def login(a):
    status, out = run(["login", f"--challenge={a['challenge']}"] + credentials(a), a["password"],
                      a.get("key"))
    assert status == 0, status
    return out["answer"]


def verify(a):
    status, out = run(["verify", f"--challenge={a['challenge']}", f"--answer={a['answer']}"]
                      + credentials(a), a["password"], a.get("key"))
    assert out["match"] == (status == 0), (status, out)
    return out["match"]


def key(lenient):
    def call(a, expected):
        probe = {"name": "alice", "password": "secret", "key": a["text"]}
        got = change(probe, lenient)
        if expected is None:
            return "a key"
        want = change(dict(probe, key=expected), lenient)
        return expected if got == want else f"a key other than {expected}"
    return call


def time_record(args):
    status, out = run(["time"] + args)
    assert status == 0, status
    return out


def local_clock(a):
    c = time_record(["--as", "time_u", str(a["info"]), str(a["seconds"])])["local_clock"]
    return [c["year"], c["month"], c["day"], c["hour"], c["minute"], c["second"]]


CALLS = {
    "change_string": lambda a, _: change(a),
    "login_answer": lambda a, _: login(a),
    "verify_login_answer": lambda a, _: verify(a),
    "key_parse": key(lenient=False),
    "key_lenient": key(lenient=True),
    "time_u_local_clock": lambda a, _: local_clock(a),
    "bigtime_millis": lambda a, _: time_record(["--as", "bigtime", str(a["value"])])["millis"],
}


def outcome(case):
    expected = case["expect"].get("value")
    try:
        return CALLS[case["call"]](case["args"], expected)
    except Refused:
        return "a refusal"


def main():
    with open(TABLE, encoding="utf-8") as f:  # a missing table fails the run
        cases = [c for c in json.load(f)["cases"] if "tool" in c.get("surfaces", ["tool"])]
    failures, run_count = [], 0
    for case in cases:
        if case["call"] not in CALLS:
            continue
        want = case["expect"]["value"] if "value" in case["expect"] else "a refusal"
        try:
            got = outcome(case)
        except (Inexpressible, AssertionError, KeyError, ValueError,
                subprocess.TimeoutExpired) as e:
            got = f"{type(e).__name__}: {e}"
        run_count += 1
        if got != want:
            failures.append(f"{case['id']}: expected {want!r}, the tool gave {got!r}")
    for line in failures:
        print("FAIL", line)
    print(f"{run_count - len(failures)} of {run_count} cases of the table pass through the tool")
    return 1 if failures or run_count < 20 else 0


if __name__ == "__main__":
    sys.exit(main())
