// Batch crowning: the exported entries that crown kernel entities in one call
// (crowning) and that build only the automatic reference patch for a set of
// entities and vectors (compute_crowning_reference). Each call runs its own
// temporary modelling session without cache, view or journal; the caller's
// entities are lent to it and put back into their slots.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"

class KorCgEntity;

// Deforms the entities so that every vector is reached at its point, over
// the reference entity or, when it is null, over an automatic reference
// patch spanning the vector points. Border is clamped to [0, 0.5],
// transition to 1..3 and shape to [0, 3]; with min_order above 2 every
// entity is first raised to at least that order. On return each slot of
// `entities` holds the deformed entity of that slot, the reference is back
// with the caller, and `points` and `vectors` hold the accepted vectors (the
// foot points on the undeformed geometry). False when the crowning failed;
// false before anything changes when there are fewer points than vectors,
// a null or repeated entity, or a non-finite point or vector.
BLX_BASICS_API bool crowning(KorArray<KorCgEntity*>& entities, KorCgEntity* reference, KorArray<Kor3dPoint>& points,
                             KorArray<Kor3dVector>& vectors, double border, int transition, double shape,
                             bool show_deviation, double deviation_range, bool show_reference, int min_order);

// A new bilinear reference patch (the caller owns it) over the entities,
// flattened into the plane through the mean vector point normal to the mean
// vector (into the fitted plane without points, vectors or a mean vector).
// The entities stay in their slots. False, with `patch` untouched, when
// `entities` is empty or holds null or one entity twice, when there are
// fewer points than vectors, or when no patch came out.
BLX_BASICS_API bool compute_crowning_reference(KorArray<KorCgEntity*>& entities, const KorArray<Kor3dPoint>& points,
                                               const KorArray<Kor3dVector>& vectors, KorCgEntity*& patch);
