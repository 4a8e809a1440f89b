// Curve-end continuity services of the kernel: aligning a curve's end to a
// jet (position and derivatives), the tangent of a curve's curvature curve,
// and the G0 to G3 deviation measures between two curve jets.
#pragma once

#include "Kor3d.h"
#include "KorArray.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorCgCurve;
class KorCgCurveJet;

// Makes the curve's own position and derivatives at one end equal those of
// `jet` up to the jet's degree; the other end keeps its position and its
// derivatives up to count - 1.
//   end    1 the start, 2 the end of the curve
//   count  0..4, what the other end keeps
//   type   2 (continuity by control points; the only type served)
// Control-point curves move only the jet's degree + 1 control points nearest
// the aligned end; where these and the count points kept at the other end
// overlap, a spline gets knots (midpoints of its longest spans) and a Bezier
// curve degree, both exactly, so the range is kept. A curve of lower degree
// than the jet is raised first. Rational curves keep their weights. Polygons
// (end parameters are point indices) set the end point and, from jet degree
// 1, the next one as end point +- first derivative; they get no points.
// Surface curves align their uv curve to the jet's x and y.
// Failure (the curve unchanged): null or invalid curve, periodic curve, a
// curve kind without control points, end outside 1..2, count outside 0..4,
// type other than 2, a non-finite jet, a polygon too short for both ends, a
// singular end system, a result that leaves model space or misses the jet
// (checked by evaluating the result).
KOR_OPERATORS_API KorResult KorGt_align_curve_end(KorCgCurve* curve, const KorCgCurveJet& jet, int end, int count,
                                                  int type);

// The two-jet form: makes the curve's position and first d derivatives at
// its start equal those of jets[0] and at its end those of jets[1], d being
// each jet's degree; a jet of degree 0 imposes nothing at its end.
//   tolerance       the largest deviation the result check accepts per
//                   imposed value; 0 takes the relative check of the one-end
//                   form (1e-7 scaled by the size of the values)
//   keep_structure  false: where both ends need the same control points (or
//                   the degree is below a jet's), splines get knots and Bezier
//                   curves get degree, exactly, range kept; true: refused
// Only the d + 1 control points nearest each aligned end move. Polygons and
// surface curves are served as by the one-end form. Failure (the curve
// unchanged): null or invalid curve, not exactly two jets, periodic curve, a curve kind without
// control points, a jet degree outside 0..3, a non-finite imposed jet, a
// negative or non-finite tolerance, a polygon too short for both ends, a
// singular end system, a result outside model space or missing a jet.
KOR_OPERATORS_API KorResult KorGt_align_curve_end(KorCgCurve* curve, const KorArray<KorCgCurveJet>& jets,
                                                  double tolerance, bool keep_structure);

// dK/ds, the arc-length derivative of the curvature vector
// K = ((D1 x D2) x D1) / |D1|^4 at the jet (D1, D2, D3 its derivatives).
// False (tangent zero) where D1 vanishes, the jet has fewer than three
// derivatives, or an input or the result is not finite.
KOR_OPERATORS_API bool KorGt_curvature_curve_tangent(const KorCgCurveJet& jet, Kor3dVector& tangent);

// Deviation measures between two curve jets (non-negative; +infinity for
// non-finite input, so that no tolerance accepts it).
// G0: the distance of the positions; with an offset, the distance of the
// second position from the first moved by the offset.
KOR_OPERATORS_API double KorGt_G0_deviation(const KorCgCurveJet& jet1, const KorCgCurveJet& jet2,
                                            const Kor3dVector* offset = nullptr);
// G1: the angle between the lines of the first derivatives (0..pi/2); with a
// required angle a, |angle - a| for the nearer orientation of the lines. A
// vanishing derivative gives pi/2.
KOR_OPERATORS_API double KorGt_G1_deviation(const KorCgCurveJet& jet1, const KorCgCurveJet& jet2,
                                            double required_angle = 0.0);
// G1 of two directions: their angle (0..pi); pi/2 when one vanishes.
KOR_OPERATORS_API double KorGt_G1_deviation(const Kor3dVector& direction1, const Kor3dVector& direction2);
// G2 (type 0): |K1 - K2| / (|K1| + |K2|) of the curvature vectors, 0 when
// both vanish. Other types give +infinity.
KOR_OPERATORS_API double KorGt_G2_deviation(const KorCgCurveJet& jet1, const KorCgCurveJet& jet2, int type = 0);
// G3 (type 0): the angle between the curvature-curve tangents dK/ds, either
// orientation (0..pi/2); 0 when both vanish, pi/2 when only one does. Other
// types give +infinity.
KOR_OPERATORS_API double KorGt_G3_deviation(const KorCgCurveJet& jet1, const KorCgCurveJet& jet2, int type = 0);
