// The curve half of KorDMTopo, adjustment: preparing the adjustment of curve
// joints, the adjustment of every joint to its levels, and the end legs of
// two joined curves aligned.
#include "KorDMTopoCrvInternal.h"

// ---- adjustment ------------------------------------------------------------------------------------

void KorDMTopo::prepare_adjust_crv(const KorArray<KorDMObject*>& objects, bool modify_neighbours,
                                   KorDMTopoAdjustInfo& info, KorDMObject* leading_object) {
  const std::size_t s = info.second_slot() ? 1 : 0;
  KorScMesh* mesh = curve_topo();
  // Every record of the mesh is cleared in this slot, so that an active flag from an earlier
  // adjustment cannot bring in a joint that is not affected now. The other slot keeps its state.
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next())
    if (KorDMCrvCont* record = vertex_record(it.current_item())) record->mod_info[s] = KorDMContModInfo();
  KorScHashMap<KorScEdge*, int> changed;
  for (KorDMObject* object : objects) {
    if (!object || !object->is_gen_curve()) continue;
    if (info.crv_objects.contains(object)) crv_report(kAtPrepareTwice);
    crv_enter(info.crv_objects, object);
    KorDMCrvTopoAdjust* adjuster = own_adjuster(object);
    if (!adjuster) {
      crv_report(kAtPrepareNoAdjuster);
      continue;
    }
    if (adjuster->get_edge()) changed.enter(adjuster->get_edge(), 0);
  }
  KorScHashMap<KorScEdge*, int> neighbours;
  for (const auto& entry : changed) {
    for (KorScVertex* v : {entry.first->start_vertex(), entry.first->end_vertex()}) {
      KorDMCrvCont* record = vertex_record(v);
      // A joint is decided once, even when both of its curves are changed. Vertices with more than
      // two edges are left out, as a record describes two sides.
      if (!record || info.crv_vertices.contains(v) || v->n_adj_edges() > 2) continue;
      info.crv_vertices.enter(v, 0);
      KorDMContModInfo& mod = record->mod_info[s];
      mod.active = true;
      // At this stage crv_objects holds just the objects passed in; partners and neighbours are
      // entered after this loop, so they cannot pass for changed ones here.
      const bool m1 = record->object1 && info.crv_objects.contains(record->object1);
      const bool m2 = record->object2 && info.crv_objects.contains(record->object2);
      // A coordinate system stands for a plane and is never adjusted.
      const bool f1 = is_immovable(record->object1) || (record->object1 && record->object1->is_coord_sys());
      const bool f2 = is_immovable(record->object2) || (record->object2 && record->object2->is_coord_sys());
      // Lead 1 lets both sides meet in the middle, 2 makes side 2 follow side 1, and 3 makes side
      // 1 follow side 2. The order of the tests matters: immovable sides come before the wish to
      // spare neighbours. For example, with only side 1 changed and both sides movable, the lead
      // is 2 if neighbours may be modified and 3 if not.
      if (f1 && f2)
        mod.lead = 1;
      else if (m1 && m2)
        mod.lead = leading_object && leading_object == record->object1   ? 2
                   : leading_object && leading_object == record->object2 ? 3
                                                                         : 1;
      else if (f1)
        mod.lead = 2;
      else if (m1 && f2)
        mod.lead = 3;
      else if (m1)
        mod.lead = modify_neighbours || !record->object2 ? 2 : 3;
      else if (f2)
        mod.lead = 3;
      else if (m2)
        mod.lead = modify_neighbours || !record->object1 ? 3 : 2;
      else
        crv_report(kAtPrepareNoRule);
      if (!modify_neighbours) continue;
      for (KorScEdge* e : v->adj_edges()) {
        // Edges of changed curves are in the set already; the remaining edge at the joint belongs
        // to the neighbour that may have to follow.
        if (changed.contains(e)) continue;
        const KorDMCrvObjectAttrib* attribute = edge_attrib(e);
        KorDMObject* object = attribute ? attribute->object1() : nullptr;
        const int kind = property_kind(object);
        if (object && (kind == 0 || kind == 3)) neighbours.enter(e, 0);
      }
    }
  }
  // Two objects on one edge share their joints, so when one of them is changed the other is drawn
  // in as well.
  for (const auto& entry : changed) {
    const KorDMCrvObjectAttrib* attribute = edge_attrib(entry.first);
    if (!attribute || !attribute->object2()) continue;
    KorDMObject* pick = !info.crv_objects.contains(attribute->object1())   ? attribute->object1()
                        : !info.crv_objects.contains(attribute->object2()) ? attribute->object2()
                                                                           : nullptr;
    crv_enter(info.crv_objects, pick);
    crv_enter(info.drawn_in_objects, pick);
  }
  for (const auto& entry : neighbours) {
    if (changed.contains(entry.first)) crv_report(kAtPrepareNeighbourInE);
    // The attribute and its first object need no check, because an edge entered the neighbour set
    // only after both were found.
    KorDMObject* object = edge_attrib(entry.first)->object1();
    crv_enter(info.crv_objects, object);
    crv_enter(info.drawn_in_objects, object);
    for (KorScVertex* v : {entry.first->start_vertex(), entry.first->end_vertex()}) {
      KorDMCrvCont* record = vertex_record(v);
      // A neighbour that is reshaped at one end must keep its joint at the other, so that joint
      // becomes active too. Free ends, branches and joints decided above are passed over.
      if (!record || info.crv_vertices.contains(v) || v->n_adj_edges() != 2) continue;
      info.crv_vertices.enter(v, 0);
      record->mod_info[s].active = true;
      record->mod_info[s].lead = 1;
    }
  }
}

// The order of the three passes matters. Every joint works out its jets first, because updating a
// curve reads the records of both its ends. The curves are then rewritten, and the loops are
// closed last, on the finished shapes. A failing object does not stop the others.
bool KorDMTopo::adjust_crv(const KorDMTopoAdjustInfo& info) {
  const bool s = info.second_slot();
  for (const auto& entry : info.crv_vertices) adjust_crv_vertex(entry.first, s);
  bool result = true;
  for (const auto& entry : info.crv_objects)
    if (!adjust_object(entry.first, s)) result = false;
  for (const auto& entry : info.crv_vertices) close_face_loops(entry.first, s);
  return result;
}

namespace {

// The position step of a curve joint: the ends' positions to the record's
// position level (fixed, met in the middle or by one side). False when the
// joint can go no further.
bool crv_vertex_position(const KorDMCrvCont& r, int mode, const KorCgEntity* e2, bool single_side, KorDMJet& j1,
                         KorDMJet& j2, KorDMCrvContWorkData& w) {
  const KorArray<bool>& fixed = r.cont_info.fixed1;
  const KorDMJet& f = r.data.fixed_jet;
  // Levels 2 and 5 ask for equal positions, 3 and 4 for side 2 to lie at the stored offset from
  // side 1.
  switch (r.cont_info.pos_info) {
    case 1:
      // Without a position condition a fixed flag can still pin a free end to the stored jet.
      if (fixed[0]) {
        if (!single_side) crv_report(kAtVertexPosition);
        j1.position = f.position;
        w.n_jet1 = 1;
      }
      break;
    case 2:
    case 5:
    case 3:
    case 4: {
      if (!e2) {
        crv_report(kAtVertexPosition);
        return false;
      }
      const bool gap = r.cont_info.pos_info == 3 || r.cont_info.pos_info == 4;
      const Kor3dVector g = gap ? r.data.offset : Kor3dVector(0, 0, 0);
      if (fixed[0]) {
        // A fixed position wins over the lead: side 1 goes there and side 2 follows at the offset.
        j1.position = f.position;
        j2.position = f.position + g;
        w.n_jet1 = w.n_jet2 = 1;
      } else if (mode == 1) {
        // Each side takes half of the offset from the midpoint. Ends at x = 0 and 4 with an offset
        // of 1 have their middle at 2 and go to 1.5 and 2.5.
        const Kor3dPoint m = j1.position + 0.5 * (j2.position - j1.position);
        j1.position = m + (-0.5) * g;
        j2.position = m + 0.5 * g;
        w.n_jet1 = w.n_jet2 = 1;
      } else if (mode == 2) {
        j2.position = j1.position + g;
        // A jet count says how many leading entries are to be written to the curve: 1 is the
        // position, 2 adds the first derivative, 3 the second and 4 the third. A side with count 0
        // is the one that leads.
        w.n_jet2 = 1;
      } else if (mode == 3) {
        j1.position = j2.position + (-1.0) * g;
        w.n_jet1 = 1;
      } else {
        crv_report(kAtVertexPosition);
      }
      break;
    }
    default:
      crv_report(kAtVertexPosition);
      return false;
  }
  return true;
}

// The tangent step of a curve joint: the ends' first derivatives to the
// record's tangent level (a symmetry plane turns the sign `h` of the second
// side). False when the joint can go no further.
bool crv_vertex_tangent(const KorDMCrvCont& r, int mode, const KorCgEntity* e1, const KorCgEntity* e2, bool single_side,
                        double& h, KorDMJet& j1, KorDMJet& j2, KorDMCrvContWorkData& w) {
  const KorArray<bool>& fixed = r.cont_info.fixed1;
  const KorDMJet& f = r.data.fixed_jet;
  const double c = r.data.cos_angle;
  const double sn = r.data.sin_angle;
  int tan_level = r.cont_info.tan_info;
  if (tan_level == 6) {
    // The symmetry plane's normal stands in j2.d1, so h gets the sign of the side on which the
    // curve meets the plane: a derivative (3,0,0) gives 3 against the normal (1,0,0) and -3
    // against (-1,0,0). The joint is then treated as an ordinary tangent one.
    h = j2.d1 % j1.d1;
    tan_level = 2;
  }
  switch (tan_level) {
    case 1:
      if (fixed[1]) {
        if (!single_side) crv_report(kAtVertexTangent);
        j1.d1 = f.d1;
        w.n_jet1 = 2;
      }
      break;
    case 3:
    case 4: {
      if (!e2) {
        crv_report(kAtVertexTangent);
        return false;
      }
      // Surface curves live in the parameter plane, where the z direction is the only sensible
      // axis for an angle. Space curves turn about the normal of their two tangents; for parallel
      // tangents that product vanishes, and a direction orthogonal to the first is used.
      const bool uv_side = is_surface_curve(e1) || is_surface_curve(e2);
      const Kor3dVector u1 = crv_unit_or(j1.d1, Kor3dVector(0, 0, 1));
      const Kor3dVector u2 = crv_unit_or(j2.d1, Kor3dVector(0, 0, 1));
      Kor3dVector axis(0, 0, 1);
      if (!uv_side) axis = crv_unit_or(u1 * u2, crv_unit_or(Kor3d_orthogonal_vector(u1), Kor3dVector(0, 0, 1)));
      // The lengths are saved because an angle condition turns the derivatives but should not
      // change their size.
      const double l1 = j1.d1.length();
      const double l2 = j2.d1.length();
      Kor3dDirection result;
      if (fixed[1]) {
        j1.d1 = f.d1;
        if (KorDMTopoScrewNormal(c, sn, Kor3dDirection(crv_unit_or(f.d1, u1)), result, axis))
          j2.d1 = l2 * result.vector();
        else
          crv_report(kAtVertexScrew);
        w.n_jet1 = w.n_jet2 = 2;
      } else if (mode == 1) {
        Kor3dDirection n1(u1), n2(u2);
        if (KorDMTopoScrewNormals(c, sn, n1, axis, n2, axis)) {
          j1.d1 = l1 * n1.vector();
          j2.d1 = l2 * n2.vector();
        } else {
          crv_report(kAtVertexScrew);
        }
        w.n_jet1 = w.n_jet2 = 2;
      } else if (mode == 2) {
        if (KorDMTopoScrewNormal(c, sn, Kor3dDirection(u1), result, axis))
          j2.d1 = l2 * result.vector();
        else
          crv_report(kAtVertexScrew);
        w.n_jet2 = 2;
      } else if (mode == 3) {
        // The sine changes sign because the turn now goes from side 2 back to side 1.
        if (KorDMTopoScrewNormal(c, -sn, Kor3dDirection(u2), result, axis))
          j1.d1 = l1 * result.vector();
        else
          crv_report(kAtVertexScrew);
        w.n_jet1 = 2;
      } else {
        crv_report(kAtVertexTangent);
      }
      break;
    }
    case 2:
    case 5:
      if (!e2) {
        crv_report(kAtVertexTangent);
        return false;
      }
      // With a fixed tangent, side 2 takes over the fixed length as well; otherwise its own length
      // is kept through the factor kt.
      if (fixed[1]) {
        j1.d1 = f.d1;
        j2.d1 = h * f.d1;
        w.n_jet1 = w.n_jet2 = 2;
      } else {
        // The goal for side 2 is side 1's direction at side 2's length. With lengths 2 and 6 and h
        // = -1, kt is -3, which gives a vector of length 6 pointing the other way. The caller has
        // already ruled out a zero derivative, so the division holds.
        const double kt = h * j2.d1.length() / j1.d1.length();
        if (!crv_meet_order(mode, kt, kt, kt * j1.d1, h, j1.d1, j2.d1, 2, w)) crv_report(kAtVertexTangent);
      }
      break;
    default:
      crv_report(kAtVertexTangent);
      return false;
  }
  return true;
}

// The torsion step of a joint in a plane: the third derivative of the leading
// side loses its part out of the osculating plane.
void crv_vertex_torsion_in_plane(int mode, KorDMJet& j1, KorDMJet& j2, KorDMCrvContWorkData& w) {
  // Lead 2 corrects side 2 and lead 3 side 1, the side that follows elsewhere too; any other lead
  // is reported and raises no jet count.
  KorDMJet& side = mode == 2 ? j2 : j1;
  const Kor3dVector t = side.d1;
  const Kor3dVector a = side.d2;
  Kor3dVector x = side.d3;
  Kor3dVector b = t * a;
  // Where the first two derivatives are parallel there is no osculating plane, so only the part of
  // the third along the tangent is kept.
  if (b.geom_zero()) {
    x = ((t % x) / (t % t)) * t;
  } else {
    // The direction n is taken before b is normalised, which does no harm since both are used as
    // unit vectors only.
    Kor3dVector n = b * t;
    b.normalize();
    n.normalize();
    x = x - (b % x) * b;
    // Besides the part out of the plane, this removes the change of curvature at the end. With t =
    // (1,0,0), a = (1,2,0) and x = (0,5,7), x first becomes (0,5,0); y is (-3,-1,0), its part
    // along n = (0,1,0) is -1, and x ends as (0,6,0).
    const Kor3dVector y = x - (3.0 * (t % a) / (t % t)) * a;
    x = x - (n % y) * n;
  }
  side.d3 = x;
  if (mode == 2)
    w.n_jet2 = 4;
  else if (mode == 3)
    w.n_jet1 = 4;
  else
    crv_report(kAtVertexTorsion);
}

}  // namespace

// Works out the target jets of one joint, from position up to third derivative. Each step uses
// what the previous one left, and an early return keeps the counts reached so far, so lower orders
// are still applied. The curves are changed later, by update_object.
void KorDMTopo::adjust_crv_vertex(KorScVertex* vertex, bool second_slot) {
  KorDMCrvCont* record = vertex_record(vertex);
  if (!record) return;
  KorDMCrvCont& r = *record;
  const KorDMContModInfo& mod = r.mod_info[second_slot ? 1 : 0];
  if (!mod.active) {
    crv_report(kAtVertexNotActive);
    return;
  }
  const int mode = mod.lead;
  KorCgEntity* e1 = topo_slot_entity(r.object1, second_slot);
  KorCgEntity* e2 = r.object2 ? topo_slot_entity(r.object2, second_slot) : nullptr;
  KorDMCrvContWorkData& w = r.work_data;
  w.n_jet1 = w.n_jet2 = 0;
  // This moves end points of the curves themselves, so it has to come before the jets are read
  // from them.
  if (align_control_points_) KorDMTopoAlignCrvEndLegs(r, e1, e2);
  w.n_jet1 = w.n_jet2 = 0;
  KorDMJet& j1 = w.jet1;
  KorDMJet& j2 = w.jet2;
  if (is_gen_curve(e1)) crv_side_jet(e1, r.data.par1, r.crv_par_info1, j1);
  if (is_coord_sys(e1) && (!e2 || is_coord_sys(e2))) crv_report(kAtVertexTwoPlanes);
  if (is_gen_curve(e2)) crv_side_jet(e2, r.data.par2, r.crv_par_info2, j2);
  // A plane has no jet of its own, so one is made up: the foot of the curve's end on the plane as
  // position and the plane's normal as first derivative. The reset clears higher derivatives of an
  // earlier run.
  if (is_coord_sys(e2)) {
    const auto* cs = static_cast<const KorDMCoordSys*>(e2);
    j2 = KorDMJet();
    j2.position = crv_plane_projection(j1.position, cs->get_coord_sys());
    j2.d1 = crv_frame_normal(e2);
  }
  // Side 1 as a plane needs the jet of side 2, which is why this waits until j2 has been filled.
  if (is_coord_sys(e1) && e2) {
    const auto* cs = static_cast<const KorDMCoordSys*>(e1);
    j1 = KorDMJet();
    j1.position = crv_plane_projection(j2.position, cs->get_coord_sys());
    j1.d1 = crv_frame_normal(e1);
  }
  const KorArray<bool>& fixed = r.cont_info.fixed1;
  const KorDMJet& f = r.data.fixed_jet;
  const bool single_side = !e2 || is_coord_sys(e2);
  // Position.
  if (!crv_vertex_position(r, mode, e2, single_side, j1, j2, w)) return;
  // Where two starts or two ends meet, the curves run against each other and a smooth joint has
  // opposite derivatives, hence -1; where an end meets a start they run the same way.
  double h = r.crv_par_info1 == r.crv_par_info2 ? -1.0 : 1.0;
  if ((e1 && j1.d1.geom_zero()) || (e2 && j2.d1.geom_zero())) {
    // Without a tangent nothing beyond the positions can be aimed at.
    crv_report(kAtVertexZeroTangent);
    return;
  }
  // Tangent.
  if (!crv_vertex_tangent(r, mode, e1, e2, single_side, h, j1, j2, w)) return;
  // Taken anew after the tangent step, which may have altered the derivatives; k is the signed
  // ratio of the two curves' speeds at the joint.
  const double k = j1.d1.length() > 0.0 ? h * j2.d1.length() / j1.d1.length() : 0.0;
  // Curvature.
  switch (r.cont_info.cur_info) {
    case 1:
      if (fixed[2]) {
        j1.d2 = f.d2;
        w.n_jet1 = 3;
      }
      break;
    case 2:
    case 3:
      // Second derivatives grow with the square of the speed ratio: for k = -3 the goal is 9 times
      // side 1's. The square removes the sign, which is why 1.0 is passed where the other orders
      // pass h.
      if (!crv_meet_order(mode, k, k * k, (k * k) * j1.d2, 1.0, j1.d2, j2.d2, 3, w)) crv_report(kAtVertexCurvature);
      break;
    case 4:
      break;
    default:
      crv_report(kAtVertexCurvature);
      return;
  }
  // Torsion.
  switch (r.cont_info.tor_info) {
    case 1:
      if (fixed[3]) {
        j1.d3 = f.d3;
        w.n_jet1 = 4;
      }
      break;
    case 2:
    case 3: {
      // The goal of side 2's third derivative: k (k^2 d3 + q d2), q from the
      // rest of the second derivatives along the tangent.
      const Kor3dVector rest = j2.d2 - (k * k) * j1.d2;
      const double q = (j1.d1 % j1.d1) > 0.0 ? 3.0 * (rest % j1.d1) / (j1.d1 % j1.d1) : 0.0;
      const Kor3dVector goal = k * ((k * k) * j1.d3 + q * j1.d2);
      if (!crv_meet_order(mode, k, k * k * k, goal, h, j1.d3, j2.d3, 4, w)) crv_report(kAtVertexTorsion);
      break;
    }
    case 4:
      crv_vertex_torsion_in_plane(mode, j1, j2, w);
      break;
    default:
      crv_report(kAtVertexTorsion);
      break;
  }
}

// Brings the last legs of two control polygons into one line, so that position and tangent
// direction agree before any jet is computed. Just the two end points move; it applies to joints
// at level 2 for both position and tangent with neither of them fixed.
void KorDMTopoAlignCrvEndLegs(KorDMCrvCont& record, KorCgEntity* curve1, KorCgEntity* curve2) {
  if (!curve1) crv_report(kAtLegsNullCurve);
  if (!curve1 || !curve2 || record.cont_info.pos_info != 2 || record.cont_info.tan_info != 2 ||
      record.cont_info.fixed1[0] || record.cont_info.fixed1[1])
    return;
  KorCgEntity* curves[2] = {curve1, curve2};
  for (KorCgEntity* c : curves)
    if (!is_control_point_curve(c) && !is_polygon(c) && !is_surface_curve(c)) return;
  // A surface curve has its points in the parameter plane and a space curve in space, so a mixed
  // pair has no common line.
  if (is_surface_curve(curve1) != is_surface_curve(curve2)) return;
  const KorDM::CrvParInfo ends[2] = {record.crv_par_info1, record.crv_par_info2};
  Kor3dPoint q[2];
  int end_index[2] = {0, 0};
  double len[2] = {0.0, 0.0};
  for (int s = 0; s < 2; ++s) {
    const int n = crv_point_count(curves[s]);
    if (n < 0) {
      crv_report(kAtLegsOtherKind);
      return;
    }
    // Without a second point there is no leg to align. Up to the last loop the curves are only
    // read, so a return here leaves both unchanged.
    if (n < 2 || (ends[s] != 2 && ends[s] != 3)) return;
    end_index[s] = ends[s] == 2 ? 0 : n - 1;
    const int inner = ends[s] == 2 ? 1 : n - 2;
    const Kor3dPoint e = crv_key_point(curves[s], end_index[s]);
    q[s] = crv_key_point(curves[s], inner);
    len[s] = e.distance(q[s]);
  }
  const double total = len[0] + len[1];
  // Written as a negation so that a total that is not a number is turned away along with zero.
  if (!(total > 0.0)) return;
  // The new point divides the line between the two inner points in the ratio of the old leg
  // lengths. Legs of 1 and 3 with inner points at x = 0 and 8 put it at 2, which leaves legs of 2
  // and 6.
  const Kor3dPoint p = q[0] + (len[0] / total) * (q[1] - q[0]);
  for (int s = 0; s < 2; ++s) crv_set_key_point(curves[s], end_index[s], p);
}
