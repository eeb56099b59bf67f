#!/usr/bin/env bash
# check-install.sh BUILD_DIR CLIENT_DIR README - installs QorCore, builds and runs the client both
# ways and the README's quick start as its text stands, and starts the installed qorcore-selftest
# from the prefix without any library path.
set -euo pipefail
build=$1
client=$2
readme=$3
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
work=$(mktemp -d)
# The clients' default logs leave their named mutexes, named by the folders in $work.
trap 'bash "$scripts/shm-objects" --remove "$work"; rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
libdir=$(dirname "$(find "$work/prefix" -name libQorCore.so | head -n 1)")
cmake -S "$client" -B "$work/cmake-client" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-client" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake-client/client"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# The .pc file names the folders of the install it lies in, whatever prefix was configured.
pc_libdir=$(pkg-config --variable=libdir qorcore)
if [ "$(realpath -m "$pc_libdir")" != "$(realpath -m "$libdir")" ]; then
  echo "qorcore.pc names the library folder $pc_libdir instead of $libdir" >&2
  exit 1
fi
flags=$(pkg-config --cflags --libs qorcore)
g++ -std=c++17 "$client/client.cpp" -o "$work/pc-client" $flags
LD_LIBRARY_PATH="$libdir" "$work/pc-client"

# The first C++ block after the quick-start heading, built as the README says.
awk '/^## Quick start$/ { section = 1 } section && /^```cpp$/ { code = 1; next } code && /^```$/ { exit }
     code' "$readme" >"$work/quickstart.cpp"
if [ ! -s "$work/quickstart.cpp" ]; then
  echo "no quick start in $readme" >&2
  exit 1
fi
g++ -std=c++17 -g "$work/quickstart.cpp" -o "$work/quickstart" $flags
LD_LIBRARY_PATH="$libdir" "$work/quickstart" | tee "$work/quickstart.out"
grep -qx "Invalid Parameter: count = -1" "$work/quickstart.out"
grep -qx "  main $work/quickstart.cpp:[0-9]*" "$work/quickstart.out"

mkdir "$work/selftest"
(cd "$work/selftest" && env -u LD_LIBRARY_PATH "$work/prefix/bin/qorcore-selftest" --suite "StringTools Tests")
