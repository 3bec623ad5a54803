# shellcheck shell=bash
# Sourced by build.sh, test.sh and bench.sh: installs through apt whatever the build needs that
# this Debian 12 machine lacks. As root it installs; otherwise it prints the command and stops.

vostrel_packages=(
  g++ cmake ninja-build pkg-config git
  googletest libgtest-dev libbenchmark-dev libssl-dev
  g++-mingw-w64-i686 llvm lld wine wine32:i386
  g++-mingw-w64-x86-64 wine64
  g++-multilib libssl-dev:i386
  python3 python3-dev python3-pytest python3-hypothesis python3-venv python3-pip
  python3-setuptools python3-wheel
  mono-mcs mono-runtime fp-compiler
  clang libclang-rt-14-dev gcovr clang-tidy clang-format cppcheck shellcheck gdb devscripts
  dpkg-dev lintian debootstrap abigail-tools debhelper autopkgtest groff-base
  wasi-libc libc++-14-dev-wasm32 nodejs node-typescript chromium
  mypy python3-build python3-numpy fpc-source
  qemu-user-static valgrind clang-16 lld-16 python3-pefile
)
# npm comes with Debian's nodejs as a package of its own, and within other builds of Node.js:
# asked for only when there is no npm command.
command -v npm >/dev/null || vostrel_packages+=(npm)

# A package counts as installed when dpkg has it for the architecture asked for (PKG:ARCH), or
# for this machine's own or for all architectures (PKG alone). dpkg lists a package once per
# installed architecture, so each line is read on its own.
vostrel_missing_packages() {
  local pkg name arch native status
  native=$(dpkg --print-architecture)
  for pkg in "${vostrel_packages[@]}"; do
    name=${pkg%%:*} arch=
    [ "$name" = "$pkg" ] || arch=${pkg#*:}
    # dpkg-query fails for a package it has never seen: that is a missing package too.
    status=$(dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null) || status=
    case $'\n'$status$'\n' in
      *$'\n'"${arch:-$native} install ok installed"$'\n'*) ;;
      *$'\n'"all install ok installed"$'\n'*) [ -z "$arch" ] || printf '%s\n' "$pkg" ;;
      *) printf '%s\n' "$pkg" ;;
    esac
  done
}

vostrel_install_deps() {
  local missing
  mapfile -t missing < <(vostrel_missing_packages)
  [ ${#missing[@]} -eq 0 ] && return 0
  local cmd="dpkg --add-architecture i386 && apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    printf 'Missing packages: %s\nRun as root, then try again:\n  %s\n' "${missing[*]}" "$cmd" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  [[ $'\n'"$(dpkg --print-foreign-architectures)"$'\n' == *$'\n'i386$'\n'* ]] ||
    dpkg --add-architecture i386
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}
