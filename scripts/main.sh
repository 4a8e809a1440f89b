#!/usr/bin/env bash
# Builds the release preset and runs the system's main job: two batch exchange
# jobs, each prepared through the batch module's job frame and run by the
# host batch runner (drxbatch), the check of every converted file against the
# bundled samples, then the surface-offset example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset release
cmake --build --preset release -j "$jobs"

build=build/release
drxbatch=$build/bin/drxbatch
module=$build/lib/libBLXExternalIOBatch.so
samples=examples/models
main=$build/main
rm -rf "$main"
mkdir -p "$main/parts" "$main/models" "$main/settings"
# The exchange options chosen in the job frame are saved here and read by the batch runs.
export DRX_SETTINGS_PATH="$PWD/$main/settings"

models=()
for f in "$samples"/*.blix; do models+=("$(basename "$f")"); done
bundled_parts=()
for f in "$samples"/*.DRXPart; do bundled_parts+=("$(basename "$f")"); done

# Job 1: the bundled model files into part documents, one body per wire and per shell.
"$drxbatch" prepare "$module" "$main/job1.xml" \
  press _BtnBrowseTargetDir folder "$PWD/$main/parts" \
  select ComExtOutput DRXPart \
  press _BtnAddFile files "$PWD/$samples" "${models[@]}" \
  press Options \
  select MappingOptionsWires "One body per wire" \
  select MappingOptionsShells "One body per shell" \
  ok PanelOptions
"$drxbatch" run "$module" "$main/job1.xml" "$main/job1.log"

# Job 2: those parts and the bundled part documents into model files.
parts=()
for f in "$main"/parts/*.DRXPart; do parts+=("$(basename "$f")"); done
"$drxbatch" prepare "$module" "$main/job2.xml" \
  press _BtnBrowseTargetDir folder "$PWD/$main/models" \
  select ComExtOutput BLIX \
  press _BtnAddFile files "$PWD/$main/parts" "${parts[@]}" \
  press _BtnAddFile files "$PWD/$samples" "${bundled_parts[@]}"
"$drxbatch" run "$module" "$main/job2.xml" "$main/job2.log"

# Every bundled sample against the forms it took; a difference fails the job.
"$build/bin/blx_model_checker" "$samples" "$main/parts" "$main/models"
echo "Logs: $main/job1.log $main/job2.log"

# The surface-offset operator created through the operator factory and run on
# the bundled example faces (constant and variable offsets).
./$build/bin/blx_surface_offset_example
