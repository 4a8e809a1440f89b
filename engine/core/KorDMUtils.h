// Engine utilities shared by the engine's classes: the display protocol of
// drawing objects (view1 makes the attribute, view2 creates or updates the
// item, view3 removes it), the uv box of a face's boundary, the inside test of
// a surface curve, the blending law of a point move on a curve, and the
// conversion between surface curves and planar curves.
#pragma once

#include "BLXbasicsExport.h"
#include "KorUVPar.h"

class KorAttrib;
class KorCgCurve;
class KorCgEntity;
class KorCgSurface;
class KorDMObject;
class KorDiDraw;
class KorDiItemKey;
class KorObject;
class KorSbQrt1Spline;
class KorSbQrtBSpline;

// Makes the attribute for `owner` once: true only when this call made it. The
// caller owns the attribute (delete it when the drawing object goes).
BLX_BASICS_API bool KorDMUtils_view1(KorDiDraw* drawer, KorAttrib*& attribute, KorObject* owner);
// Creates the item on first drawing, updates it afterwards.
BLX_BASICS_API void KorDMUtils_view2(KorDiDraw* drawer, KorAttrib* attribute, KorDiItemKey*& key, KorObject* owner);
// Removes the item and clears the key.
BLX_BASICS_API void KorDMUtils_view3(KorDiDraw* drawer, KorDiItemKey*& key);

// The uv box of a face object's boundary from its half-edge objects'
// discretisations; min and max keep the caller's values without any point.
BLX_BASICS_API void get_parameter_range(KorDMObject* face, KorUVPar& min, KorUVPar& max);
// Whether a surface-curve object stays inside its surface's uv range (the
// border counts as inside); true for null or any other object.
BLX_BASICS_API bool check_for_inside_validity(KorDMObject* object, bool stored, KorCgEntity* entity);
// The law of a point move picked at t on a curve of basis B: a new
// one-dimensional spline (owned by the caller) with B's degree and
// breakpoints, whose coefficient i weights control point i.
BLX_BASICS_API KorSbQrt1Spline* law(const KorSbQrtBSpline& basis, double t, int order);
// Surface curve -> planar curve (scale u, scale v, 0), or a planar curve,
// line, Bezier or spline -> surface curve on `surface` (scale x, scale y).
// Without `copy` the control points (and weights) are zero. A new curve owned
// by the caller, or null.
BLX_BASICS_API KorCgCurve* convert_surface_curve(KorCgCurve* curve, bool copy, KorCgSurface* surface, double scale);
// Gives `target` (a curve, surface or polygon; a face is taken as its
// surface) the parameter range of `reference` without changing its shape:
// the target is replaced (old one deleted) by a spline entity whose
// breakpoints map linearly onto the reference's range, with the same control
// points and weights. A reference range given backwards reverses the
// parameter direction (points and weights in reverse order). Refusals report
// to the kernel assertion hook (kordm_utils) and leave the target as reached.
BLX_BASICS_API void adjust_parameter_range(KorCgEntity* reference, KorCgEntity*& target);
