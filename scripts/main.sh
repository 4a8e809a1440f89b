#!/usr/bin/env bash
# Builds the release preset and runs the system's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset release
cmake --build --preset release -j "$jobs"
# Until the operator examples exist, the main job demonstrates the component runtime.
ctest --preset release -j "$jobs" -R '^Host\.'
