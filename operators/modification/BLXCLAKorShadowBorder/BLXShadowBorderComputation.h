// The geometry of the shadow-border operator for the entities of one body:
// the trace entities (PrepareTraceEntities), then per view direction the
// traced curves, chained into wires that are closed where their ends meet,
// approximated when asked, merged and oriented (ComputeShadowBorderWires).
// A curve-to-entity map ties every traced or approximated curve to the
// entity it was traced on; the dependency recorder learns from which entity
// each edge and end vertex of a wire derives.
//
// Where the behaviour flags of BLXShadowBorderParameters act:
//   ApproximateCurvesPerFace  the traced curves of each entity are
//                             approximated (when approximation is enabled);
//   ApproximateWires          every chained wire is approximated (likewise);
//   SurfaceTraceAsSpaceCurves face treatment 1 traces space curves;
//   ChainAngleLimit           the chaining turns by at most 2.96706 radians;
//   ReverseDraftAngle         the draft angle enters the traced angle negated;
//   QualifyCopyTargets        goes to the wire approximation;
//   CloseWires                chaining tolerance 0.1 (else 10 point
//                             tolerances), closed wires start at a defined
//                             vertex and stay closed after approximation.
//
// Choices of this implementation:
//   - A mesh made of a trimmed face of orientation 1 (trace method 1) carries
//     its surface's normals, not the face's: the orientation sign of the
//     face then applies to the same normal as when the face itself is
//     traced, so that both trace methods find the line on the same side.
//   - A curve on a surface is never put on a wire edge: the edge gets the
//     polygon through the space points of its uv control points (the traced
//     points; other surface curves their space image within a tenth of the
//     trace length tolerance), mapped to the same entity. A wire that
//     outlives the run must not refer to the run's surfaces.
#pragma once

#include "BLXApproximationParameters.h"
#include "DRXCollections.h"
#include "DRXMath.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorMap.h"
#include "KorResult.h"

class BLXShadowBorderParameters;
class KorBrContainer;
class KorBrEdge;
class KorBrSurfaceCurve;
class KorBrVertex;
class KorBrWire;
class KorBtContainer;
class KorCgCurve;
class KorCgEntity;
class KorGtOperatorResultQualities;
class KorObjectDependency;

using BLXShadowBorderCurveMap = KorMap<const KorCgCurve*, const KorCgEntity*>;

// The faces of the shells (faces of a tessellated mesh for trace method 1)
// and the meshes among `extracted`, with one orientation sign each (-1 for a
// face reversed to its shell, else +1; all negated when invert normal is
// set). Meshes made here go to the temporary container.
void PrepareTraceEntities(const KorArray<KorCgEntity*>& extracted, int traceMethod, bool invertNormal,
                          double meshCreationTolerance, KorArray<int>& signs, KorBtContainer* temporary,
                          KorArray<KorCgEntity*>& traceEntities, KorObjectDependency* recorder);

// The border wires of the trace entities for every view direction (1-based
// lists; null lists: no wire). The wires belong to the caller; on failure
// every wire made is deleted and `wires` is empty.
KorResult ComputeShadowBorderWires(const KorArray<KorCgEntity*>& traceEntities, DRXListPtrDRXMathVector* directions,
                                   DRXRawColldouble* draftAngles, double traceLengthTolerance,
                                   double traceAngleTolerance, int faceTreatment,
                                   const BLXApproximationParameters& approximation,
                                   const BLXShadowBorderParameters& parameters, const KorArray<int>& signs,
                                   KorArray<KorBrWire*>& wires, KorArray<double>& deviations,
                                   KorArray<Kor3dPoint>& positions, KorGtOperatorResultQualities& qualities,
                                   KorBtContainer* temporary, KorObjectDependency* recorder);

// Appends the space curves, then the surface curves.
void CollectTraceCurves(const KorArray<KorCgCurve*>& spaceCurves, const KorArray<KorBrSurfaceCurve*>& surfaceCurves,
                        KorArray<KorCgCurve*>& curves);

// Approximates every curve from `start` on in place (a failure keeps the old
// curve, with an assertion). Always ok.
KorResult ApproximateTraceCurves(double tolerance, int maxOrderU, std::size_t start, KorArray<KorCgCurve*>& curves,
                                 KorArray<double>& deviations, KorArray<Kor3dPoint>& positions);

// A polygon with tolerance 0.1, a surface curve with `tolerance`, degree
// maxOrderU - 1; the deviation and its position are appended for a new
// curve. 2 for a null curve, else ok (a refused approximation leaves
// `newCurve` null).
KorResult ApproximateTraceCurve(const KorCgCurve* curve, double tolerance, int maxOrderU, KorArray<double>& deviations,
                                KorArray<Kor3dPoint>& positions, KorCgCurve*& newCurve);

// A new edge on the curve (taken over: `curve` is cleared), starting at the
// previous edge's end vertex or at the first vertex when that lies at its
// start; null (assertion) without a curve.
KorBrEdge* MakeEdgeFromCurve(KorBrEdge* previous, KorCgCurve*& curve, bool reversed, KorBrVertex* firstVertex);

// The start vertex of a closed wire: on the first edge (in wire order) whose
// entity comes first among the trace entities, the vertex with the smaller
// surface parameter u (then v); null (assertion) when the candidates lie on
// meshes only.
KorBrVertex* FindClosedWireStartVertex(const KorBrWire* wire, const KorArray<KorCgEntity*>& traceEntities,
                                       const BLXShadowBorderCurveMap& map);

// The wire approximated by the kernel's wire approximation; the map carried
// over to the new curves.
KorResult ApproximateBorderWire(KorBrWire* wire, KorBrWire*& newWire, const BLXApproximationParameters& approximation,
                                KorArray<double>& deviations, KorArray<Kor3dPoint>& positions,
                                KorGtOperatorResultQualities& qualities, BLXShadowBorderCurveMap& map,
                                KorBtContainer* temporary, bool qualifyCopyTargets);

// Reverses the wire unless it runs, at its lowest point along d, along
// d x normal (o x normal where the normal is nearly parallel to d).
void OrientBorderWire(KorBrWire* wire, const BLXShadowBorderCurveMap& map, const Kor3dVector& direction);

// Three samples per edge (start vertex, 1/6 and 1/2 of the range from the
// edge's start) and the end of an open wire, with their edges and curve
// parameters.
void SampleWire(const KorBrWire* wire, KorArray<Kor3dPoint>& points, KorArray<const KorBrEdge*>& edges,
                KorArray<double>& parameters);

// The wire run the other way (its edges in reverse order).
void ReverseBorderWire(KorBrWire* wire);
