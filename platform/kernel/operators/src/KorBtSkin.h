// korbt_skin: the B-spline surface through a grid of section points, shared
// by the sweep and the tubing. The grid holds n_u sections of n_v points
// (q[i * n_v + j]); each section is interpolated by a cubic spline (degree
// n_v - 1 when fewer points), the control points across the sections by
// cubic splines again (degree 1 for two sections), so that the surface passes
// through every grid point, u along the sections' sequence and v along a
// section, both over [0, 1]. A new surface owned by the caller; null when
// there are fewer than two sections or points.
#pragma once

#include <vector>

#include "Kor3d.h"

class KorCgSplineSurface;
class KorSbQrtBSpline;

KorCgSplineSurface* korbt_skin(const std::vector<Kor3dPoint>& q, int n_u, int n_v);

// The same skinning across sections that are already splines over one basis
// (basis_v): poles holds n_u sections of basis_v.n_coeff() control points each
// (section-major), weights (null: not rational) one weight per pole. Each
// column of control points is interpolated across the sections (in
// homogeneous coordinates for a rational net), so every section is
// reproduced exactly at u = i / (n_u - 1). Null for bad counts.
KorCgSplineSurface* korbt_skin_sections(const std::vector<Kor3dPoint>& poles, const std::vector<double>* weights,
                                        int n_u, const KorSbQrtBSpline& basis_v);
