# Shared by the scripts in this folder: package set-up and building. Source it from bash.

set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# install_missing PACKAGE...
install_missing() {
  local missing=() package as_root=()
  for package in "$@"; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
  done
  ((${#missing[@]} > 0)) || return 0
  echo "Installing ${missing[*]}"
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" apt-get update -q </dev/null
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -qy --no-install-recommends "${missing[@]}" </dev/null
}

install_packages() {
  local packages
  mapfile -t packages < <(grep -Ev '^(#|$)' "$root/scripts/packages.txt")
  install_missing "${packages[@]}"
}

# One job per core, but no more than memory holds at about 1 GiB a compiler.
job_count() {
  local cores gib
  cores=$(nproc)
  gib=$(awk '/^MemTotal/ { print int($2 / 1048576) }' /proc/meminfo)
  echo $((gib < 1 ? 1 : gib < cores ? gib : cores))
}

# build PRESET [TARGET...]
build() {
  local preset=$1
  shift
  [[ -f $root/build/$preset/build.ninja ]] || cmake -S "$root" --preset "$preset" --log-level=WARNING
  ninja -C "$root/build/$preset" -j "$(job_count)" "$@"
}

# The project's own C++ and schema files, separated by NUL.
source_files() {
  (cd "$root" && find benchmarks proto src tests tools -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.proto' \) -print0)
}
