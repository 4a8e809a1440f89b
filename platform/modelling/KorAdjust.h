// adjust: the best-fit motion of the modelling-geometry layer. Given fitting
// points p_i and difference vectors v_i (the images are q_i = p_i + v_i), it
// finds the motion of the allowed kinds that maps the fitting points best
// onto their images, and applies it exactly to every entity.
//
// The motion is x -> s R (x - c) + c + t:
//   translation  t, any vector (not allowed: t = 0)
//   rotation     R, a proper rotation (not allowed: the identity)
//   scale        s > 0, uniform (not allowed: 1)
// With compensation the pivot c is the centroid of the fitting points and the
// fit is least squares over all pairs (Kabsch for R, Umeyama for s, the
// difference of the centroids for t). Without compensation the first pair is
// met exactly when translation is allowed: the pivot is p_0, t = v_0, and R
// and s fit the other pairs about p_0.
// Parts the pairs do not determine stay identity: no pairs give the identity;
// rotation needs two pairs with a spread about the pivot (with all points on
// one line through the pivot only the turn of that line is fitted), scale a
// spread about the pivot; a fitted scale that is not positive stays 1.
// Result false (nothing moved) for point and vector arrays of different
// sizes or with a value that is not finite, or a null entity; true otherwise.
#pragma once

#include "Kor3d.h"
#include "KorArray.h"
#include "KorModellingExport.h"

class KorCgEntity;

// The motion alone (the identity and false for the refused inputs above).
KOR_MODELLING_API bool adjust_motion(const KorArray<Kor3dPoint>& points, const KorArray<Kor3dVector>& vectors,
                                     bool compensation, bool translation, bool rotation, bool scale,
                                     Kor3dTransform& motion);

KOR_MODELLING_API bool adjust(const KorArray<KorCgEntity*>& entities, const KorArray<Kor3dPoint>& points,
                              const KorArray<Kor3dVector>& vectors, bool compensation, bool translation, bool rotation,
                              bool scale);
