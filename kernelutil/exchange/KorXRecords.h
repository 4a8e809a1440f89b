// The geometry records of the exchange format: plain structures that the
// readers fill from text, the writers print and KorIgrMap maps to and from
// kernel curves and surfaces. Records are allocated through a KorMemory
// strategy; a B-spline record is one block holding the header followed by
// its poles, knots and (when room for them was asked) weights, so that one
// Free releases it (see KorXUtilities::alloc_KorXBspCurve/Surface).
#pragma once

#include "BLIXutlExport.h"

class KorCgCurve;
class KorCgSurface;

struct BLIX_UTL_API KorXLine {
  double start_point[3];  // the kernel line's root point
  double vector[3];       // its defining vector
};

struct BLIX_UTL_API KorXPlane {
  double root_point[3];
  double u_dir[3];
  double v_dir[3];
  double u_range[2];  // start, end
  double v_range[2];
};

struct BLIX_UTL_API KorXEllipse {
  double center[3];
  double normal[3];  // unit plane normal
  double axis1[3];
  double axis2[3];
  double ratio;     // length of axis2 / length of axis1
  double range[2];  // start and end parameter
};

// A B-spline curve: num_poles poles (x, y, z each; multiplied by their weight
// when rational), num_knots = num_poles + order knots, and one weight per
// pole or none. For a curve in a surface's parameter space x = u, y = v,
// z = 0 and surface_index k > 0 names the surface (written "surface_index k";
// 0 is written "num_boundaries 0").
struct BLIX_UTL_API KorXBspCurve {
  short order;  // degree + 1
  short periodic;
  short non_uniform;
  int num_poles;
  double* poles;
  int num_knots;
  double* knots;
  short rational;
  double* weights;  // null when not rational
  short planar;
  short phy_closed;
  short surface_index;
  KorCgCurve* mapped;  // kernel curve most recently built from the record; not in the text
  void* reserved;
};

// A tensor-product B-spline surface. Pole (i, j) (u index i, v index j) is
// entry j * u_num_poles + i: the u index runs fastest.
struct BLIX_UTL_API KorXBspSurface {
  short u_order;
  short v_order;
  short u_periodic;
  short v_periodic;
  short u_non_uniform;
  short v_non_uniform;
  int u_num_poles;
  int v_num_poles;
  double* poles;
  int u_num_knots;
  double* u_knots;
  int v_num_knots;
  double* v_knots;
  short rational;
  double* weights;  // null when not rational
  short planar;
  short u_phy_closed;
  short v_phy_closed;
  short pos_orient;
  short on_off;
  short num_boundaries;  // always 0 in this format
  KorCgSurface* mapped;  // kernel surface most recently built from the record; not in the text
  void* reserved;
};
