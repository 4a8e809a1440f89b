// Small helpers shared by the sources of the topology manager: the entity of
// an object's slot, the value of a curve-end parameter, the record of a
// curve-mesh vertex and the adjuster edge of a curve object.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoCont.h"
#include "KorScElements.h"

class KorDMTopoAdjustInfo;
class KorCgSplineSurface;
class KorSbQrtBSpline;
class KorScMesh;

namespace kor_topo_detail {

// The smallest clamped basis that holds every curve of both bases: the higher
// degree, and every inner breakpoint of either (breakpoints closer than a
// fiftieth of the range are one, the first basis's) with the larger
// multiplicity after the degree is raised. `b` must span the range of `a`. False (out untouched)
// for bases that are not clamped or span other ranges.
bool union_basis(const KorSbQrtBSpline& a, const KorSbQrtBSpline& b, KorSbQrtBSpline& out);

// The basis of the rows along a trimmed face's boundary curve (a surface
// curve entity): its uv curve's basis, raised to degree 3 at least and with
// its spans halved until there are twice as many as the surface's spans the
// curve crosses (and 8 at least), so that the rows can hold the surface
// along the curve. Null for another entity; owned by the caller.
KorSbQrtBSpline* face_boundary_row_basis(const KorCgEntity* entity);

// Halves the longest span of a clamped basis (the first of equal ones) until
// it has at least `least` coefficients.
void halve_spans(KorSbQrtBSpline& basis, std::size_t least);

// The closing step of a surface pass: moves the drawn-in untrimmed spline
// neighbours together, in `rounds` least-squares solves over all their
// control points, towards meeting the levels of every shared edge next to
// them, the other surfaces holding. False when it solved nothing (the
// neighbours may then be left at their surfaces before the pass, refined).
// `before` gives a neighbour's surface as it was before the pass (null:
// the present one); the solve starts from there.
// `corners`, called once the nets are refined, sets corners of the nets and
// names those whose first control points stay where they are: the corner point, with `rows` 2 the next points along
// both sides too, with 3 the second derivatives' points as well (the nets' refinement keeps the geometry at a corner,
// so these are named after it).
struct SrfNetworkHeldCorner {
  const KorDMObject* object = nullptr;
  bool u_end = false, v_end = false;  // the corner at the end of the u (v) range
  int rows = 1;
};
// A corner that lies inside a side of a net: the solve draws the net's point
// there onto the corner's point and (with `tangent`) its tangent plane onto
// the corner's, by rows that outweigh the edges' ones.
struct SrfNetworkCornerPoint {
  const KorDMObject* object = nullptr;
  KorUVPar uv;
  Kor3dPoint point;
  Kor3dVector normal;
  bool tangent = false;
};
struct SrfNetworkHeld {
  std::vector<SrfNetworkHeldCorner> corners;
  std::vector<SrfNetworkCornerPoint> points;
  bool split = false;  // whether a span next to a corner was split
  bool empty() const { return corners.empty() && points.empty(); }
};
// How a closing solve departs from its usual course: `stiffness` scales the
// weight of the nets' second differences (a solve whose result folds a net
// is tried again stiffer), and the movable sides of the edges in `finer`
// get their spans along the edge and the first spans across it halved (an
// edge the solve leaves off its levels where the nets are too coarse for the
// relations along it; a side already fine along the edge halves only the
// spans where the edge is furthest off).
struct SrfNetworkSharedCorner {
  const KorDMObject* object = nullptr;
  bool u_end = false, v_end = false;  // the corner at the end of the u (v) range
  Kor3dPoint point;
};
// The corners in `shared` are put back at their points and held there.
// With `corner_spans`, a side along an edge of `finer` that is off its levels
// only next to one end of the edge has the spans there cut in four rather
// than halved; `corner_spans_cut`, where given, tells whether a side had.
// With `unsplit` given, a solve whose corners set some control points but
// split no span next to them stops before it solves (the surfaces then as
// far as it had them) and sets it: from the same surfaces the solve is that
// of the corners' attempt that splits nothing.
// With `too_fine` given, a solve whose nets, once made finer (and split at
// the corners), answer true to it stops before it solves, sets `*skipped`
// and answers false: a caller that gives up every result on nets so fine
// need not wait for one.
struct SrfNetworkCourse {
  double stiffness = 1.0;
  std::vector<const KorDMSrfCont*> finer;
  std::vector<SrfNetworkSharedCorner> shared;
  bool corner_spans = true;
  bool* corner_spans_cut = nullptr;
  bool* unsplit = nullptr;
  std::function<bool()> too_fine;
  bool* skipped = nullptr;
};
bool srf_network_close(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, int rounds,
                       const std::function<const KorCgSplineSurface*(const KorDMObject*)>& before,
                       const std::function<SrfNetworkHeld()>& corners = {}, const SrfNetworkCourse& course = {});

// The corners of the drawn-in neighbours made exact: at every corner of the
// surface mesh where a neighbour meets the other pieces at its own corner,
// its corner point goes onto the corner's point, (where the edges there
// ask for tangent continuity) the next control points along both its sides
// into the corner's tangent plane and (for curvature continuity) the
// following ones so that its second fundamental form there is the corner's;
// the corner's point, plane and form are those of the pieces that hold there
// (their mean), or of all pieces where every one moves. The span next to each
// such corner is halved first, down to a tenth of the range. The corners
// set are named in the answer, for the solve that settles the edges around
// them.
// `attempt` 1 halves those spans further than attempt 0.
SrfNetworkHeld srf_network_corners(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, int attempt);
// The largest distance between the points and angle between the normals
// (where the edges there ask for tangent continuity) of the pieces at a
// corner of the drawn-in neighbours; whether they are met already.
void srf_network_corner_spread(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, double& point, double& normal);
bool srf_network_corners_met(KorScMesh* mesh, const KorDMTopoAdjustInfo& info);
// Where a pass draws no neighbour in (its changed surfaces move themselves),
// the corner where every surface of the pass meets, where they share it as
// the caller left them (their points agree as for a corner that is met),
// each piece's corner with that point. A drag of the point where pieces meet puts every piece's
// corner there where the drag asks; the solve, free to move them all, would
// take that point off the drag's target.
std::vector<SrfNetworkSharedCorner> srf_network_shared_corners(KorScMesh* mesh, const KorDMTopoAdjustInfo& info);

// Coefficients a side's rows need along an edge of curvature continuity: the
// sides it meets at its corners claim up to three at each end.
constexpr std::size_t kCurvatureRowCoefficients = 7;

// The entity of the slot: the working entity (first slot) or the stored one.
inline KorCgEntity* topo_slot_entity(const KorDMObject* object, bool second_slot) {
  if (!object) return nullptr;
  return second_slot ? object->get_stored_entity() : object->get_working_entity();
}

// A curve parameter's value; a polygon's point index plus its fraction; 0 without parameter.
inline double par_value(const KorDMPar* par) {
  if (const auto* c = dynamic_cast<const KorDMCurvePar*>(par)) return c->get_param();
  if (const auto* p = dynamic_cast<const KorDMPolygonPar*>(par)) return p->get_param();
  return 0.0;
}

inline KorDMCrvCont* vertex_record(const KorScVertex* vertex) {
  auto* attribute = vertex ? dynamic_cast<KorDMCrvContAttrib*>(vertex->attribute()) : nullptr;
  return attribute ? &attribute->crv_cont() : nullptr;
}

// The surface record of a surface-mesh edge and the corner of a surface-mesh
// vertex (null without one).
inline KorDMSrfCont* srf_edge_record(const KorScEdge* edge) {
  auto* attribute = edge ? dynamic_cast<KorDMSrfContAttrib*>(edge->attribute()) : nullptr;
  return attribute ? &attribute->srf_cont() : nullptr;
}

inline KorDMSrfCorner* srf_vertex_corner(const KorScVertex* vertex) {
  auto* attribute = vertex ? dynamic_cast<KorDMSrfCornerAttrib*>(vertex->attribute()) : nullptr;
  return attribute ? &attribute->srf_corner() : nullptr;
}

inline KorDMCrvObjectAttrib* edge_attrib(const KorScEdge* edge) {
  return edge ? dynamic_cast<KorDMCrvObjectAttrib*>(edge->attribute()) : nullptr;
}

inline KorDMCrvTopoAdjust* crv_adjuster(const KorDMObject* object) {
  return object ? dynamic_cast<KorDMCrvTopoAdjust*>(object->get_topo_adjuster()) : nullptr;
}

// Whether a record names (object, end) on side 1 or side 2.
inline bool names_end(const KorDMCrvCont& record, const KorDMObject* object, KorDM::CrvParInfo end) {
  return (record.object1 == object && record.crv_par_info1 == end) ||
         (record.object2 == object && record.crv_par_info2 == end);
}

// The first of the edge's start and end vertex whose record names the end.
inline KorScVertex* end_vertex_of(KorScEdge* edge, const KorDMObject* object, KorDM::CrvParInfo end) {
  if (!edge) return nullptr;
  for (KorScVertex* v : {edge->start_vertex(), edge->end_vertex()}) {
    const KorDMCrvCont* record = vertex_record(v);
    if (record && names_end(*record, object, end)) return v;
  }
  return nullptr;
}

// A surface connection's four levels, nothing fixed on either side.
inline void set_free_levels(KorDMContInfo& info, KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur,
                            KorDM::TorInfo tor) {
  info.pos_info = pos;
  info.tan_info = tan;
  info.cur_info = cur;
  info.tor_info = tor;
  info.fixed1 = KorArray<bool>(4, false);
  info.fixed2 = KorArray<bool>(4, false);
}

// Property kind of an object (0 without property).
inline int property_kind(const KorDMObject* object) {
  const KorDMProperty* property = object ? object->get_property() : nullptr;
  return property ? property->get_type() : 0;
}

inline bool is_immovable(const KorDMObject* object) {
  const int kind = property_kind(object);
  return object && (kind == 1 || kind == 2);
}

}  // namespace kor_topo_detail
