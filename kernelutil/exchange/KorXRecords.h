// The geometry records of the exchange format: plain structures that the
// readers fill from text, the writers print and KorIgrMap maps to and from
// kernel curves and surfaces. Records are allocated through a KorMemory
// strategy; a B-spline record is one block holding the header followed by
// its poles, knots and (when room for them was asked) weights, so that one
// Free releases it (see KorXUtilities::alloc_KorXBspCurve/Surface).
#pragma once

#include "BLIXutlExport.h"
#include "KorInterval.h"

class KorCgCurve;
class KorCgSurface;

// A line P(t) = start_point + t * vector over `range` when `bounded` is set
// (written as a "range" line after "vector"); a record without it (as files
// written before lines carried their range hold) stands for the range [0, 1],
// widened by the transfer object to the ranges of the edges that use it.
struct BLIX_UTL_API KorXLine {
  double start_point[3];  // the kernel line's root point
  double vector[3];       // its defining vector
  double range[2];        // start and end parameter, when bounded
  short bounded;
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

// ---- trimmed faces: one self-contained record tree per face. Each record
// owns what it points to; all blocks come from one memory strategy and go
// back together (KorXUtilities::free_KorXTrimSurface and friends).
struct BLIX_UTL_API KorXTrimDirEdge {
  KorInterval range;  // on the parameter-space curve
  unsigned char reverse_to_edge;
  unsigned char reverse_to_loop;
  int curve_2d_type;  // 17 with curve_2d, else 0
  KorXBspCurve* curve_2d;
  KorXBspCurve* curve_2d_digitized;  // degree-1 polyline (knots: the digitisation parameters), or null
  double start[3];
  double end[3];
  double start_uv[2];
  double end_uv[2];
  KorInterval edge_range;
  int curve_3d_type;  // 17 with edge data and a space curve, else 0
  KorXBspCurve* curve_3d;
  double edge_start[3];
  double edge_end[3];
  double tolerance;
  unsigned char degenerate;
  double dig_tol;  // > 0: the digitisation was made with this tolerance of the edge's own
};

struct BLIX_UTL_API KorXTrimLoop {
  int n_diredges;
  KorXTrimDirEdge** diredges;  // n_diredges entries, each may be null
};

struct BLIX_UTL_API KorXTrimSurface {
  int surface_type;  // 13 "bspsurf", 9 "plane", 0 none
  void* surface;     // KorXBspSurface* or KorXPlane*
  int n_boundaries;
  KorXTrimLoop** boundaries;  // n_boundaries pairs (first loop, second loop), each may be null
  int n_nonboundary_diredges;
  KorXTrimDirEdge** nonboundary_diredges;
  unsigned char reverse;
};
