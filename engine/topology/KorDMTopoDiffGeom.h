// Differential-geometry helpers of the topology adjustment: curve jets and
// cross-boundary sets (KorDMJet, KorDMSet), derivatives of a surface along
// parameter-space directions by the chain rule, the contraction of second and
// third order form coefficients with directions, and the screw-normal
// transforms that turn normals about axes to a required cosine.
#pragma once

#include <utility>
#include <vector>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorCgCurve.h"
#include "KorUVPar.h"

class KorCgEntity;

// Position and first to third derivative of a curve at a parameter.
struct BLX_BASICS_API KorDMJet {
  Kor3dPoint position;
  Kor3dVector d1;
  Kor3dVector d2;
  Kor3dVector d3;
};

// Cross-boundary set of a surface at a boundary point along one uv direction:
// the point and the first three inner control points of the cubic Bezier
// curve across the boundary with the surface's derivatives D1..D3 there, as
// offsets from the point, and the unit normal.
struct BLX_BASICS_API KorDMSet {
  Kor3dPoint point;
  Kor3dVector offset1;  // D1 / 3
  Kor3dVector offset2;  // 2/3 D1 + 1/6 D2
  Kor3dVector offset3;  // D1 + 1/2 D2 + 1/6 D3
  Kor3dDirection normal = Kor3dDirection::z_dir();
};

// d.u Xu + d.v Xv.
BLX_BASICS_API Kor3dVector get_dx(const KorUVVec& d, const Kor3dVector& xu, const Kor3dVector& xv);
// The symmetric bilinear form of (Xuu, Xuv, Xvv) on a, b.
BLX_BASICS_API Kor3dVector get_d2x(const KorUVVec& a, const KorUVVec& b, const Kor3dVector& xuu, const Kor3dVector& xuv,
                                   const Kor3dVector& xvv);
// The symmetric trilinear form of (Xuuu, Xuuv, Xuvv, Xvvv) on a, b, c.
BLX_BASICS_API Kor3dVector get_d3x(const KorUVVec& a, const KorUVVec& b, const KorUVVec& c, const Kor3dVector& xuuu,
                                   const Kor3dVector& xuuv, const Kor3dVector& xuvv, const Kor3dVector& xvvv);
// L a.u b.u + M (a.u b.v + a.v b.u) + N a.v b.v.
BLX_BASICS_API double get_F2(const KorUVVec& a, const KorUVVec& b, const double& l, const double& m, const double& n);
// The symmetric trilinear form of the coefficients P, Q, R, S on a, b, c.
BLX_BASICS_API double get_F3(const KorUVVec& a, const KorUVVec& b, const KorUVVec& c, const double& p, const double& q,
                             const double& r, const double& s);

// The jet of a curve or polygon at t; of a surface curve its uv jet as
// (u, v, 0) vectors. Other entities (and a non-finite t): soft assertion,
// jet untouched.
BLX_BASICS_API void compute_jet(const KorCgEntity* entity, const double& t, const KorEvalLimit& limit, KorDMJet& jet);
// The cross-boundary set of a surface or face at uv along dir. Other
// entities, non-finite input or a point where the normal vanishes: soft
// assertion, set untouched.
BLX_BASICS_API void compute_set(const KorCgEntity* entity, const KorUVPar& uv, const KorUVVec& dir, KorDMSet& set);

// A normal perpendicular to v whose cosine with n is c; the sign of s picks
// the side. False (result untouched) for an axis parallel to n, a cosine out
// of reach, or non-finite input.
BLX_BASICS_API bool KorDMTopoScrewNormal(double c, double s, const Kor3dDirection& n, Kor3dDirection& result,
                                         const Kor3dVector& v);
// Turns n1 about v1 and n2 about v2 by one common angle so that their cosine
// becomes c; s chooses between the two solutions (0: the smaller turn).
// False, normals untouched, for opposed axes, an unreachable cosine, a
// vanishing mean normal or non-finite input.
BLX_BASICS_API bool KorDMTopoScrewNormals(double c, double s, Kor3dDirection& n1, const Kor3dVector& v1,
                                          Kor3dDirection& n2, const Kor3dVector& v2);

// The largest curvature of an edge, for the ratio of the difference of the
// curvatures across it: the largest that holds over every stretch of
// 2 kDMHeldCurvatureReach of the edge about some point (the least of
// `samples` within kDMHeldCurvatureReach of it). `samples` are (share of the
// edge, curvature), ordered along the edge. A measure that samples the edge
// evenly at 1 / (2 kDMHeldCurvatureReach) + 1 points or more sees at least
// that much; a narrower peak of the curvature (next to a corner where
// several pieces meet it may rise by a tenth within a fiftieth of the edge)
// lies between such a measure's samples. The readjustment and a drag's step
// check both divide by it, so they agree on which edges are off.
inline constexpr double kDMHeldCurvatureReach = 0.0125;
BLX_BASICS_API double KorDMTopoHeldLargestCurvature(const std::vector<std::pair<double, double>>& samples);
