# Sourced by build.sh, test.sh and bench.sh: installs through apt whatever the build needs that
# this Debian 12 machine lacks. As root it installs; otherwise it prints the command and stops.

vostrel_packages=(
  g++ cmake ninja-build pkg-config git
  googletest libgtest-dev libbenchmark-dev libssl-dev libcli11-dev
  g++-mingw-w64-i686 llvm lld wine wine32:i386
  clang libclang-rt-14-dev gcovr clang-tidy cppcheck
)

vostrel_missing_packages() {
  local pkg
  for pkg in "${vostrel_packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$' ||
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
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}
