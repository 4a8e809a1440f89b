#!/usr/bin/env bash
# Builds the release preset and runs the system's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset release
cmake --build --preset release -j "$jobs"
# The main job: the surface-offset operator created through the operator factory and run on the
# bundled example faces (constant and variable offsets).
./build/release/bin/blx_surface_offset_example
