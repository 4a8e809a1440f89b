#!/usr/bin/env bash
# The system's main job on a built tree:
#   main_job.sh <build folder> <work folder>
# Each job names itself and the folder it writes:
#   jobs 1 and 2  the batch exchange jobs and the check of every converted file
#                 (scripts/batch_jobs.sh: parts/, models/);
#   job 3         the surface-offset example (the operator through the operator
#                 factory on the bundled faces, then as a feature of a part);
#   job 4         a designer session on job 1's bicubic part: the surface-offset
#                 command creates an offset, then edits it with its arrow; the
#                 deviation after each is printed, and the part is saved;
#   job 5         the session's part converted into a model file (drxbatch
#                 convert: the bodies, with the features left out);
#   job 6         pictures of the engine's displays (blx_main_pictures): a
#                 patchwork before and after its readjustment, a crowning and
#                 a quick-surfaced network; the session's two snapshots of
#                 job 4 are named with them;
# then the check that every own command starts from its module by name.
# Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
work=$2

bash scripts/batch_jobs.sh "$build" "$work"
work=$(cd "$work" && pwd)

echo "== Job 3: the surface-offset example (the operator on the bundled faces, then as a feature of a part)"
"$build/bin/blx_surface_offset_example"

session=$PWD/examples/sessions/surface-offset.session
echo "== Job 4: the designer session $session on $work/parts/bicubic_face.DRXPart"
# The result sub-command's deviation, printed after the creation and after the
# edit (the session's two "print DeviationValue" steps), in millimetres.
(cd "$work" && "$build/bin/drxsession" "$session") > "$work/session.out"
awk 'BEGIN { label[1] = "after creation"; label[2] = "after the edit" }
     $1 == "DeviationValue" { n++; printf "deviation %s %.3g mm\n", (n in label ? label[n] : "at print " n), $2; next }
     { print }' "$work/session.out"
echo "The session saved its part: $work/parts/bicubic_face_offset.DRXPart"

echo "== Job 5: the session's part into a model file in $work/session_model (drxbatch convert)"
rm -rf "$work/session_model"
mkdir -p "$work/session_model"
"$build/bin/drxbatch" convert "$work/parts/bicubic_face_offset.DRXPart" "$work/session_model"

echo "== Job 6: pictures of the results in $work"
for p in surface-offset-created surface-offset-edited; do echo "picture $work/$p.png"; done
"$build/bin/blx_main_pictures" "$work"

echo "== Check: every own command of the workbench starts from its module by name"
"$build/bin/drxsession" --check-commands
