#!/usr/bin/env bash
# check-install.sh BUILD_DIR CLIENT_DIR - installs QorCore and builds and runs the client both ways.
set -euo pipefail
build=$1
client=$2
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
g++ -std=c++17 "$client/client.cpp" -o "$work/pc-client" $(pkg-config --cflags --libs qorcore)
LD_LIBRARY_PATH="$libdir" "$work/pc-client"
