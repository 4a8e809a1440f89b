// Shared steps of the topology operators: the input model (copies of the
// inputs, made in one copy run, each named with its reference text), the
// result lists (counted references on the results, so that containers may
// share them), the fit of curves in a face's parameters and the split of a
// face along such a curve.
#pragma once

#include <functional>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorResult.h"

class KorBrContainer;
class KorBrFace;
class KorBrSplSurfaceCurve;
class KorCgEntity;
class KorCgSplineCurve;

namespace korbt_detail {
// Copies of the entities (null entries skipped) into the container, each
// named with the text at the same index. Failure for a null container or an
// entity that cannot be copied.
KorResult copy_inputs(const KorArray<const KorCgEntity*>& entities, const KorArray<const char*>& names,
                      KorBrContainer* container);
// Adds the entities (null entries skipped) to the container. Failure for a
// null container.
KorResult add_results(const KorArray<KorCgEntity*>& entities, KorBrContainer* container);
// The same for one entity.
KorResult copy_input(const KorCgEntity* entity, const char* name, KorBrContainer* container);
KorResult add_result(KorCgEntity* entity, KorBrContainer* container);
// A counted reference held by an operator; release lets go (deleting the
// entity when no other holder is left).
void hold(const KorCgEntity* entity);
void release(const KorCgEntity* entity);

// A cubic spline through uv points (x and y are u and v) at the parameters:
// fitted within uv_tolerance, which is halved for at most `rounds` fits until
// `measure` (the deviation in space of a fit) is within tol. The fit measured
// best is returned (owned by the caller) with its measure in `deviation`;
// null (deviation untouched) when not even the first fit could be made.
KorCgSplineCurve* fit_uv_spline(const KorArray<Kor3dPoint>& uv_points, const KorArray<double>& params,
                                double uv_tolerance, double tol, int rounds,
                                const std::function<double(const KorCgSplineCurve&)>& measure, double& deviation);

// Splits the face in place along the open uv curve (taken over) whose ends lie
// on its outer loop (within ten times tol in space): the directed edges under
// the ends are split there, the curve becomes a new edge (its space curve
// within tol) and the part left of the curve (in uv, along its direction)
// stays when keep_left, else the part right of it. The face's other loops
// stay. Failure when an end misses the outer loop or both ends meet one point
// of it.
KorResult split_face_along_uv_curve(KorBrFace* face, KorBrSplSurfaceCurve* curve, double tol, bool keep_left);
}  // namespace korbt_detail
