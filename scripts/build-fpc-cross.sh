#!/usr/bin/env bash
# Free Pascal for 32- and 64-bit Windows, from Debian's fpc-source, into build/fpc-cross (kept
# between runs): an i386 cross compiler (ppc386) built with the native ppcx64, and the Windows
# RTL units for i386-win32 and x86_64-win64. Free Pascal links Windows programs itself, so
# nothing else is needed to build the Pascal test program against the DLLs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/fpc-cross
version=$(fpc -iV)
source_dir=/usr/share/fpcsrc/$version
messages=/usr/lib/x86_64-linux-gnu/fpc/$version/msg/errore.msg
[ -f "$out/done-$version" ] && exit 0
for needed in "$source_dir/compiler/pp.pas" "$source_dir/rtl/win32/system.pp" "$messages"; do
  [ -f "$needed" ] || { echo "build-fpc-cross: $needed is missing (fpc-source, fp-compiler)"; exit 1; }
done
rm -rf "$out"
mkdir -p "$out/src" "$out/units"
cp -r "$source_dir/compiler" "$source_dir/rtl" "$out/src/"

echo "== the i386 cross compiler"
compiler=$out/src/compiler
mkdir -p "$compiler/msg" "$compiler/units"
cp "$messages" "$compiler/msg/"
( cd "$compiler"
  # The compiler's message table, which fpc-source leaves to be made from errore.msg.
  ppcx64 -v0 -FE. -FUunits utils/msg2inc.pp >/dev/null
  ./msg2inc msg/errore.msg msg msg >/dev/null
  ppcx64 -v0 -Fui386 -Fux86 -Fusystems -Fu../rtl -Fii386 -Fix86 -FE. -FUunits -Cg -di386 \
    pp.pas >/dev/null
  mv pp "$out/ppc386" )

# The RTL of a Windows target: system, objpas, then everything buildrtl uses.
rtl_units() {
  local compiler=$1 cpu=$2 os=$3
  local units=$out/units/$cpu-$os
  mkdir -p "$units"
  ( cd "$out/src/rtl/$os"
    local options=(-T"$os" -P"$cpu" -n -v0 -O2 -FE"$units" -FU"$units" -Fu"$units"
                   -Fi../inc -Fi../"$cpu" -Fi../win -Fu../inc -Fu../"$cpu" -Fu../win
                   -Fu../objpas -Fi../objpas)
    "$compiler" "${options[@]}" -Us -Sg system.pp >/dev/null
    "$compiler" "${options[@]}" -I../objpas ../objpas/objpas.pp >/dev/null
    "$compiler" "${options[@]}" -Fi../objpas/sysutils -Fi../objpas/classes -I../win/wininc \
      -Fu../win/wininc buildrtl >/dev/null )
}
echo "== the win32 RTL"
rtl_units "$out/ppc386" i386 win32
echo "== the win64 RTL"
rtl_units ppcx64 x86_64 win64
touch "$out/done-$version"
