#!/usr/bin/env bash
# Runs the main job (scripts/main_job.sh) on a built tree and checks the texts
# a user reads: each job named with its folder, the session's labelled
# figures and the part it saves, the conversion of that part with its
# features left out, and every own command started.
#   main_job_texts.sh <source folder> <build folder> <work folder>
set -uo pipefail
source_dir=$1
build=$2
work=$3
out=$(bash "$source_dir/scripts/main_job.sh" "$build" "$work" 2>&1)
rc=$?
printf '%s\n' "$out"
if [ $rc -ne 0 ]; then
  echo "main_job_texts: the main job failed with $rc"
  exit 1
fi
work=$(cd "$work" && pwd)
failed=0
expect() {
  if ! grep -qE -- "$1" <<<"$out"; then
    echo "main_job_texts: no line matches: $1"
    failed=1
  fi
}
expect "^== Job 1: the bundled model files \(.*/examples/models/\*\.blix\) into part documents in $work/parts$"
expect "^== Job 2: those parts and the bundled part documents \(.*\*\.DRXPart\) into model files in $work/models$"
expect "^== Job 3: the surface-offset example"
expect "^== Job 4: the designer session .*/examples/sessions/surface-offset\.session on $work/parts/bicubic_face\.DRXPart$"
expect "^deviation after creation [0-9]\.[0-9e.+-]+ mm$"
expect "^deviation after the edit [0-9]\.[0-9e.+-]+ mm$"
expect "^The session saved its part: $work/parts/bicubic_face_offset\.DRXPart$"
expect "^== Job 5: the session's part into a model file in $work/session_model \(drxbatch convert\)$"
expect "^Features left out \(a model file holds the bodies only\): 1 \(BLXSurfaceOffset2MainLT\)$"
expect "^Written: $work/session_model/bicubic_face_offset\.blix$"
expect "^== Job 6: pictures of the results in $work$"
for picture in surface-offset-created surface-offset-edited patchwork-lifted patchwork-readjusted crowning quick-surfacing; do
  expect "^picture $work/$picture\.png$"
  [ -s "$work/$picture.png" ] || { echo "main_job_texts: no picture $work/$picture.png"; failed=1; }
done
expect "^started BLXCLADiagHeadImpactCmd from BLXCLADiaUIHeadImpact$"
[ "$(grep -c '^=> RC = 0$' <<<"$out")" -eq 3 ] || { echo "main_job_texts: not three jobs with RC 0"; failed=1; }
exit $failed
