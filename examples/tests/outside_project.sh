#!/usr/bin/env bash
# Installs a built tree and builds a program of one's own against the installed
# package (examples/outside: find_package(BLX), imported targets), then runs it
# with the installed module dictionary and catalogues.
#   outside_project.sh <source folder> <build folder> <C++ compiler> <compile flags> <link flags>
set -euo pipefail
source_dir=$1
build=$2
prefix=$build/install_test
outside=$build/outside_test
rm -rf "$prefix" "$outside"
cmake --install "$build" --prefix "$prefix" > /dev/null
cmake -S "$source_dir/examples/outside" -B "$outside" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$3" -DCMAKE_CXX_FLAGS="$4" -DCMAKE_EXE_LINKER_FLAGS="$5" > /dev/null
cmake --build "$outside" > /dev/null
# Nothing of the build tree is used: the program runs on the installed modules.
out=$(cmake --build "$outside" --target run)
printf '%s\n' "$out"
grep -qE '^bicubic face, constant 0\.5 +state 0  deviation' <<<"$out"
grep -qE '^feature, constant 0\.5 +status 1  deviation' <<<"$out"
grep -q "$prefix/lib/" "$prefix/lib/drx_modules.dict"
! grep -q "$build/lib" "$prefix/lib/drx_modules.dict"
