#!/usr/bin/env bash
# Builds what the main job runs (the main preset: optimised, unity batches,
# precompiled headers, no tests) and runs the system's main job in
# build/main/work: two batch exchange jobs, each prepared through the batch
# module's job frame and run by the host batch runner (drxbatch), the check of
# every converted file against the bundled samples, the surface-offset
# example, then a designer session that creates and edits a surface offset
# through the surface-offset command.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset main
cmake --build --preset main -j "$jobs"
work=build/main/work

# The two batch exchange jobs and the check of every converted file.
bash scripts/batch_jobs.sh build/main "$work"

# The surface-offset operator created through the operator factory and run on
# the bundled example faces (constant and variable offsets).
echo "== The surface-offset example: the operator on the bundled faces"
./build/main/bin/blx_surface_offset_example

# A designer session on the first job's bicubic part: the surface-offset
# command creates an offset, then edits it with its arrow; the result
# sub-command's deviation is printed after each.
session=examples/sessions/surface-offset.session
echo "== The designer session $session in $work"
(cd "$work" && ../bin/drxsession "../../../$session")
echo "The session saved its part: $work/parts/bicubic_face_offset.DRXPart"
