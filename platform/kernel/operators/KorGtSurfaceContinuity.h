// Deviation measures between two surface jets at matched points of a common
// edge (non-negative; +infinity for non-finite input or an unknown type, so
// that no tolerance accepts it).
#pragma once

#include "Kor3d.h"
#include "KorOperatorsExport.h"

class KorCgSurfaceJet;

// G0: the distance of the positions; with an offset, the distance of the
// second position from the first moved by the offset.
KOR_OPERATORS_API double KorGt_G0_deviation(const KorCgSurfaceJet& jet1, const KorCgSurfaceJet& jet2,
                                            const Kor3dVector* offset = nullptr);
// G1: the angle between the lines of the two normals (Su x Sv), 0..pi/2,
// so that either parametrisation of a side measures the same; with a
// required angle a, |angle - a| for the nearer orientation. A vanishing
// normal gives pi/2.
KOR_OPERATORS_API double KorGt_G1_deviation(const KorCgSurfaceJet& jet1, const KorCgSurfaceJet& jet2,
                                            double required_angle);
// G2 across the edge direction T (type 0): |k1 - k2| / (|k1| + |k2|) of the
// normal curvatures of the two jets in the tangent-plane direction across T
// (normal x T), both measured against the first jet's normal side; 0 when
// both vanish (|k1| + |k2| at most 1e-9).
KOR_OPERATORS_API double KorGt_G2_deviation(const KorCgSurfaceJet& jet1, const KorCgSurfaceJet& jet2,
                                            const Kor3dVector& edge_direction, int type = 0);
// G3 across T (type 0): the same relative difference of the derivatives of
// those normal curvatures along the cross direction (the third directional
// derivative's normal part, less the metric term 3 k (c' . c'')); 0 when
// both are at most 1e-9 together.
KOR_OPERATORS_API double KorGt_G3_deviation(const KorCgSurfaceJet& jet1, const KorCgSurfaceJet& jet2,
                                            const Kor3dVector& edge_direction, int type = 0);
