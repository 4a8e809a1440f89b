#!/usr/bin/env bash
# The main job's two batch exchange jobs on a built tree:
#   batch_jobs.sh <build folder> <work folder>
# Job 1 converts the bundled model files (examples/models/*.blix) into part
# documents, job 2 those parts and the bundled part documents into model
# files; each is prepared through the batch module's job frame and run by the
# host batch runner drxbatch, and prints "=> RC = <code>". The checker then
# compares every bundled file with the forms it took. Stops at the first
# failure (a non-zero code or a difference).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
main=$2
drxbatch=$build/bin/drxbatch
module=$build/lib/libBLXExternalIOBatch.so
samples=$PWD/examples/models
rm -rf "$main"
mkdir -p "$main/parts" "$main/models" "$main/settings"
main=$(cd "$main" && pwd)
# The exchange options chosen in the job frame are saved here and read by the batch runs.
export DRX_SETTINGS_PATH="$main/settings"

models=()
for f in "$samples"/*.blix; do models+=("$(basename "$f")"); done
bundled_parts=()
for f in "$samples"/*.DRXPart; do bundled_parts+=("$(basename "$f")"); done

# Job 1: the bundled model files into part documents, one body per wire and per shell.
echo "== Job 1: the bundled model files ($samples/*.blix) into part documents in $main/parts"
"$drxbatch" prepare "$module" "$main/job1.xml" \
  press _BtnBrowseTargetDir folder "$main/parts" \
  select ComExtOutput DRXPart \
  press _BtnAddFile files "$samples" "${models[@]}" \
  press Options \
  select MappingOptionsWires "One body per wire" \
  select MappingOptionsShells "One body per shell" \
  ok PanelOptions
"$drxbatch" run "$module" "$main/job1.xml" "$main/job1.log"

# Job 2: those parts and the bundled part documents into model files.
echo "== Job 2: those parts and the bundled part documents ($samples/*.DRXPart) into model files in $main/models"
parts=()
for f in "$main"/parts/*.DRXPart; do parts+=("$(basename "$f")"); done
"$drxbatch" prepare "$module" "$main/job2.xml" \
  press _BtnBrowseTargetDir folder "$main/models" \
  select ComExtOutput BLIX \
  press _BtnAddFile files "$main/parts" "${parts[@]}" \
  press _BtnAddFile files "$samples" "${bundled_parts[@]}"
"$drxbatch" run "$module" "$main/job2.xml" "$main/job2.log"

# Every bundled sample against the forms it took; a difference fails the job.
echo "== Check of every bundled sample against the forms it took in jobs 1 and 2"
"$build/bin/blx_model_checker" "$samples" "$main/parts" "$main/models"
echo "Logs: $main/job1.log $main/job2.log"
