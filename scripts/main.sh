#!/usr/bin/env bash
# Builds what the main job runs (the main preset: optimised, unity batches,
# precompiled headers, no tests: build/main) and runs the system's main job in
# build/main/work (scripts/main_job.sh): the two batch exchange jobs and the
# check of every converted file, the surface-offset example, a designer
# session that creates and edits a surface offset, the conversion of the part
# it saves, and the check that every own command starts.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset main
cmake --build --preset main -j "$jobs"
bash scripts/main_job.sh build/main build/main/work
