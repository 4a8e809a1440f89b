// KelCgSrfDirAngle: the curves on a surface, a face or a mesh along which the
// normal N makes a given angle with a direction d, that is the zero set of
//   f = N . d - cos(angle).
// With angle pi/2 these are the silhouette lines seen along d; with pi/2 - a
// the draft lines of draft angle a.
//
// N is the entity's own normal: for a surface and for a face the surface's
// normal Su x Sv / |Su x Sv| (a face's orientation flag plays no part: a face
// only clips the curves by its loops), for a mesh the stored vertex normals
// (where a vertex has none, the area-weighted mean of its faces' normals).
//
// Surfaces and faces: f is sampled on a uv grid over the uv box (the face's
// boundary box for a face; at least 24 and at most 256 steps per direction,
// four per polynomial span of a spline surface). Seeds are the roots of f on
// the grid lines (mode bit 1) and on the box sides (mode bit 2); mode 3 uses
// both. From each seed not yet covered the curve is traced both ways by a
// predictor-corrector: a step along the uv tangent (-f_v, f_u), corrected by
// Newton steps on f along its gradient (to |f| below 1e-12), with the step
// length halved until the chord midpoint lies within the length tolerance of
// the corrected curve point there and the tangent turns by at most the angle
// tolerance, and grown by half again after easy steps. A branch ends where
// the curve leaves the uv box or the face (the end found by bisection on the
// boundary), where it comes back to its start (a closed curve), where the
// gradient of f vanishes, or after 200,000 steps. Every traced point lies on
// the zero set (|f| below 1e-12); every chord lies within the length
// tolerance of the set.
//
// Output per traced curve, in the order of their seeds (grid lines row by
// row, then the box sides): a polygon through the traced points in space
// (space-curve array), or a degree-1 surface curve through their uv points on
// the entity's surface (surface-curve array; the curve refers to the surface,
// which must outlive it). A closed curve repeats its first point at its end.
//
// Meshes: f at every vertex; each mesh edge whose ends lie on different sides
// (f >= 0 counts as positive) is cut at the linear zero of f; the cuts of
// each face are joined pairwise in the face's edge order, and the pieces are
// chained across shared edges into polygons (closed where they return).
// Polygons whose ends meet within 1e-9 of the mesh's size are then joined
// (and a polygon whose own ends meet is closed): a mesh may hold several
// vertices at one point, one per parameter of a side collapsed to a pole or
// the two sides of a seam, and a curve through that point arrives there in
// pieces without a shared edge. Only space curves come from a mesh; a
// surface-curve array stays empty.
//
// The mesh and polyline arguments are the kernel interface's slots for a
// result mesh and polylines; they must be null (this kernel writes neither).
//
// Failures (nothing appended): a null entity, an entity that is neither a
// surface, a face nor a mesh, a face without surface, a null or non-finite
// direction, an angle that is not finite, a length tolerance or an angle
// tolerance that is not above 0 (or NaN), a result mesh or polyline array
// given, a mode outside 1..3, more than 100,000 curves.
#pragma once

#include "Kor3d.h"
#include "KorAnalysisExport.h"
#include "KorArray.h"
#include "KorResult.h"

class KorBrSurfaceCurve;
class KorCgCurve;
class KorCgPolygon;
class KorObject;
class KorScMesh;

KOR_ANALYSIS_API KorResult KelCgSrfDirAngle(const KorObject* entity, const Kor3dDirection& direction, double angle,
                                            double angle_tolerance, double length_tolerance,
                                            KorArray<KorCgCurve*>* space_curves,
                                            KorArray<KorBrSurfaceCurve*>* surface_curves, KorScMesh* mesh,
                                            KorArray<KorCgPolygon*>* polylines, int mode);
