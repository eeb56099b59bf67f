#!/usr/bin/env bash
# check-defaults.sh SOURCE_DIR - configures QorCore as another project's sub-project and as a
# sanitizer build of its own, and checks which of its programs each builds by default: a
# sub-project no tests and no benchmarks, a sanitizer build tests but no benchmarks.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The value of a cache entry of the build in $1.
cached() { sed -n "s/^$2:BOOL=//p" "$1/CMakeCache.txt"; }
expect() {
  local value
  value=$(cached "$1" "$2")
  if [ "$value" != "$3" ]; then
    echo "$4: $2 is \"$value\", expected $3" >&2
    exit 1
  fi
}

cmake -S "$source/tests/Install/parent" -B "$work/parent" -DQORCORE_SOURCE_DIR="$source" >/dev/null
expect "$work/parent" QORCORE_BUILD_TESTS OFF "sub-project"
expect "$work/parent" QORCORE_BUILD_BENCHMARKS OFF "sub-project"

cmake -S "$source" -B "$work/sanitized" -DQORCORE_SANITIZE=address,undefined >/dev/null
expect "$work/sanitized" QORCORE_BUILD_TESTS ON "sanitizer build"
expect "$work/sanitized" QORCORE_BUILD_BENCHMARKS OFF "sanitizer build"
