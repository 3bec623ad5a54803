# Sourced by build.sh, test.sh and bench.sh: installs through apt whatever the build needs that
# this Debian 12 machine lacks. As root it installs; otherwise it prints the command and stops.

vostrel_packages=(
  g++ cmake ninja-build pkg-config git
  googletest libgtest-dev libbenchmark-dev libssl-dev libcli11-dev
  g++-mingw-w64-i686 llvm lld wine wine32:i386
  g++-mingw-w64-x86-64 wine64
  g++-multilib libssl-dev:i386
  python3 python3-dev python3-pybind11 python3-pytest python3-hypothesis python3-venv python3-pip
  python3-setuptools python3-wheel
  mono-mcs mono-runtime fp-compiler
  clang libclang-rt-14-dev gcovr clang-tidy cppcheck
)

vostrel_missing_packages() {
  local pkg
  for pkg in "${vostrel_packages[@]}"; do
    [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" = 'install ok installed' ] ||
      printf '%s\n' "$pkg"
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
