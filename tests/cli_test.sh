#!/usr/bin/env bash
# The vostrel tool as a user runs it: its digest equals md5sum's, its login answer equals the
# library's, and bad input gives one line on stderr and exit 2.
set -u
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"; fi
}

# An error: exit 2 and exactly one line on stderr that names the bad value.
check_error() {  # check_error NAME WORD ARGS...
  local name=$1 word=$2; shift 2
  "$tool" "$@" </dev/null >"$work/out" 2>"$work/err"
  local rc=$?
  check "$name: exit" 2 "$rc"
  check "$name: one line" 1 "$(wc -l <"$work/err")"
  grep -qF -- "$word" "$work/err" || { failed=$((failed + 1)); echo "FAIL $name: '$word' not in: $(cat "$work/err")"; }
}

head -c 100000 /dev/urandom >"$work/random.bin"
printf 'abc' >"$work/abc.txt"
check "digest equals md5sum" "$(cd "$work" && md5sum random.bin abc.txt)" \
      "$(cd "$work" && "$tool" digest random.bin abc.txt)"
check "digest of stdin" "$(md5sum <"$work/random.bin")" "$("$tool" digest <"$work/random.bin")"
check "keyed digest differs" 1 "$([ "$("$tool" digest --key 000000000000 "$work/abc.txt")" != "$("$tool" digest "$work/abc.txt")" ] && echo 1)"
check "key equal to the replaced bytes" "$("$tool" digest "$work/abc.txt")" "$("$tool" digest --key 01ABBA1045EF "$work/abc.txt")"

# Login and change: the answer the MD5 of RFC 1321 gives, computed here with md5sum.
first=$(printf 'ALICESECRET' | md5sum | cut -c1-32)
upper=$(printf '%s' "$first" | tr a-f A-F)
answer=$(printf '1234ABCD%s' "$upper" | md5sum | cut -c1-32)
check "login, password on stdin" "$answer" \
      "$(printf 'secret\n' | "$tool" login --name alice --challenge 0x1234ABCD --password-stdin)"
printf 'secret\n' >"$work/pw"
check "login, password file" "$answer" \
      "$("$tool" login --name alice --challenge 305441741 --password-file "$work/pw")"
check "change" "$first" "$(printf 'secret' | "$tool" change --name alice --password-stdin)"
check "change, password form" "$(printf 'secret' | md5sum | cut -c1-32)" \
      "$(printf 'secret' | "$tool" change --name alice --version 0x104000 --password-stdin)"
check "login --json" "{\"answer\": \"$answer\"}" \
      "$(printf 'secret' | "$tool" --json login --name alice --challenge 0x1234ABCD --password-stdin)"

printf 'secret\n' | "$tool" verify --name alice --challenge 0x1234ABCD --answer "$answer" --password-stdin >/dev/null
check "verify match" 0 $?
printf 'secreT\n' | "$tool" verify --name alice --challenge 0x1234ABCE --answer "$answer" --password-stdin >/dev/null
check "verify mismatch" 1 $?

check "time_u" "time_u      info 0x007B1580  seconds 951782400" \
      "$("$tool" time $(( (951782400123 << 16) | 0x1580 )) | grep '^time_u')"
check "time local" "local       2000-02-29T06:00:00.123+06:00 (zone +5 h, dst 1 h; tm_isdst 1, tm_wday 2, tm_yday 59)" \
      "$("$tool" time 0x7B1580 951782400 | grep '^local')"
check "time goto" "info 0x00000080  seconds 951827415" "$("$tool" time goto 2000-02-29T12:30:15)"
check "swap 16" "0x0080" "$("$tool" swap 16 0x8000)"
check "swap 64" "0x0807060504030201" "$("$tool" swap 64 0x0102030405060708)"

check_error "bad key" 'key: 5 characters' digest --key 12345 "$work/abc.txt"
check_error "missing file" "no-such-file" digest "$work/no-such-file"
check_error "bad challenge" '"12x"' login --name a --challenge 12x --password-stdin
check_error "bad number" '"0xZZ"' swap 32 0xZZ
check_error "bad date" '"2000-02-30T00:00:00"' time goto 2000-02-30T00:00:00
check_error "no password" "password" login --name a --challenge 1
check_error "unknown command" "frobnicate" frobnicate

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
