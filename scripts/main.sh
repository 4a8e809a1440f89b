#!/usr/bin/env bash
# Builds the release preset and runs the system's main job: two batch exchange
# jobs, each prepared through the batch module's job frame and run by the
# host batch runner (drxbatch), the check of every converted file against the
# bundled samples, the surface-offset example, then a designer session that
# creates and edits a surface offset through the surface-offset command.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset release
cmake --build --preset release -j "$jobs"

# The two batch exchange jobs and the check of every converted file.
bash scripts/batch_jobs.sh build/release build/release/main

# The surface-offset operator created through the operator factory and run on
# the bundled example faces (constant and variable offsets).
./build/release/bin/blx_surface_offset_example

# A designer session on the first job's bicubic part: the surface-offset
# command creates an offset, then edits it with its arrow; the result
# sub-command's deviation is printed after each.
(cd build/release/main && ../bin/drxsession ../../../examples/sessions/surface-offset.session)

# Pictures of the results beside the logs: the session's surface offset (its
# snapshot steps) and the engine's displays (blx_main_pictures).
for p in surface-offset-created surface-offset-edited; do echo "picture build/release/main/$p.png"; done
./build/release/bin/blx_main_pictures build/release/main
