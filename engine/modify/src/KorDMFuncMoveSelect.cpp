// The move function's selection: the pick of what moves (a point or key
// points, on the modifier's objects of the chosen role), the move table it
// builds at init (one strategy for the picked object, the topological
// neighbours at the picked place, the rigid partners and the preselected
// key points), and init's fast operations for moved surface curves.
#include <memory>
#include <utility>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgSplineSurface.h"
#include "KorDMFastOps.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMMove.h"
#include "KorDMMoveExtrapolation.h"
#include "KorDMMoveExtrapolationMulti.h"
#include "KorDMMoveKP.h"
#include "KorDMMoveRotation.h"
#include "KorDMObject.h"
#include "KorDMPick.h"
#include "KorDMPickInfo.h"
#include "KorDMTopo.h"

namespace {

// Finds what a drag moves and fills data_->modified_infos, the table from object to move strategy.
// init_imp runs do_selection without a result pointer, which leaves the pick in data_->pick_ref,
// then adds entries for the picked object, its topological neighbours, its rigid partners and the
// preselected key points, in that order, since later steps extend or replace earlier entries. The
// neighbour step calls do_selection again with a result pointer, so the main pick survives, but
// the shared class and falloff members change and have to be put back. Separately, fast operations
// are kept per face whose half-edge curves are in the table.
constexpr const char* kMoveSelectSource = "kordmfuncmove";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSelectNeighbourNoObject = 559;
constexpr int kAtSelectRigidObject = 701;
constexpr int kAtSelectShortCandidates = 807;
constexpr int kAtSelectKPClass = 1265;
constexpr int kAtSelectParameterKept = 1782;
constexpr int kAtSelectOffsetParameterKept = 1806;
constexpr int kAtSelectRotationParameterKept = 1822;
constexpr int kAtSelectPointParameterKept = 1835;
constexpr int kAtSelectKPParameterKept = 1867;
constexpr int kAtSelectRowNotALine = 1955;
constexpr int kAtSelectNullNeighbour = 1985;
constexpr int kAtSelectNeighbourClass = 2006;
constexpr int kAtSelectRowEnds = 2046;
constexpr int kAtSelectRowEndNullNeighbour = 2067;
constexpr int kAtSelectRowEndClass = 2088;
constexpr int kAtSelectCellCandidates = 2128;
constexpr int kAtSelectCellNullNeighbour = 2183;
constexpr int kAtSelectCellClass = 2204;
constexpr int kAtSelectPreselectedNoMove = 2297;
// How far a neighbour's key-point pick may lie from the line through the
// picked place, and the reach of the neighbour search.
constexpr double kSelectNeighbourReach = 0.01;

// A missing object and an object without a property both give 0, which the callers below read as
// free to move. Type 1 makes do_selection drop the pick, and type 2 makes the main selection look
// for a rigid component.
int movesel_property_type(const KorDMObject* object) {
  const KorDMProperty* property = object ? object->get_property() : nullptr;
  return property ? property->get_type() : 0;
}

// Null when the working entity is not a control-point surface, so callers must test the result
// before asking for row counts.
const KorCgControlPointSurface* movesel_surface(const KorDMObject* object) {
  return dynamic_cast<const KorCgControlPointSurface*>(KorDMMove::working_entity(object));
}

// A pick is taken when the line passes within the tolerance of its position.
bool movesel_within(const Kor3dLine& line, const KorDMPickInfo* pick, double tolerance) {
  return pick && line.distance(pick->geometry(false)) <= tolerance;
}

}  // namespace

// ---- state -------------------------------------------------------------------------------------

void KorDMFuncMove::clear_selection_kps() {
  // Both lists own their key points: do_selection fills them with clones or newly made ones, never
  // with the pick's own candidates, so they can be deleted while the pick lives on.
  for (KorDMKP* kp : pick_kps_) delete kp;
  for (KorDMKP* kp : tangent_kps_) delete kp;
  pick_kps_.clear();
  tangent_kps_.clear();
}

// The map owns its values, so they are deleted before it. The null pointer left behind means "not
// built", which face_fast_ops answers with null.
void KorDMFuncMove::drop_face_fast_ops() {
  if (!face_fast_ops_) return;
  for (auto& entry : *face_fast_ops_) delete entry.second;
  delete face_fast_ops_;
  face_fast_ops_ = nullptr;
}

// Null means either that no map has been built or that the face has no moved half-edge curve;
// callers cannot tell the two apart.
KorDMFastOps* KorDMFuncMove::face_fast_ops(KorDMObject* face) const {
  if (!face_fast_ops_) return nullptr;
  KorDMFastOps* const* ops = face_fast_ops_->find(face);
  return ops ? *ops : nullptr;
}

// Reads the move table, so it has to run after the table is filled. The map is made even when
// there is no table, and lookups then find nothing.
void KorDMFuncMove::build_face_fast_ops() {
  drop_face_fast_ops();
  face_fast_ops_ = new KorScHashMap<KorDMObject*, KorDMFastOps*>;
  if (!data_ || !data_->modified_infos) return;
  for (const auto& entry : *data_->modified_infos) {
    KorDMObject* object = entry.first;
    if (!object || !object->is_surface_curve() || !object->is_half_edge()) continue;
    KorDMObject* face = object->get_mother_face();
    // Several moved half edges can bound one face. The first one creates the operations and the
    // rest are skipped, so a face never gets a second set.
    if (!face || face_fast_ops_->contains(face)) continue;
    auto* ops = new KorDMFastOps(true, true);
    ops->add_object(face, 3);
    face_fast_ops_->enter(face, ops);
  }
}

// ---- the pick ----------------------------------------------------------------------------------

void KorDMFuncMove::do_selection(const Kor3dLine& line, KorDM::PickMode mode, KorDM::ObjectType type,
                                 KorDMObject* object, KorDM::PickType pick_type, double tolerance, int colour,
                                 int line_width, KorDMPickInfo** result) {
  // A null result marks the main selection, which resets and then fills the members (pick_ref,
  // picked_object_, the key-point lists, the rigid partners). With a result pointer the pick goes
  // to the caller, who owns it, and those members stay as they are; object_type_ and the pick
  // class are still written in both cases.
  const bool own = result == nullptr;
  if (own) {
    prepare_for_modification(true);
    object_type_ = type;
    kp_colour_ = colour;
    kp_line_width_ = line_width;
    picked_object_ = nullptr;
    // The old pick goes before any early return below, so a modifier without usable objects leaves
    // pick_ref null, which init_imp takes as nothing to move.
    delete data_->pick_ref;
    data_->pick_ref = nullptr;
    clear_selection_kps();
  } else {
    if (!object) qrt_soft_assertion(kMoveSelectSource, kAtSelectNeighbourNoObject);
    // Whatever the caller's pointer holds is deleted, so it must be null or an owned pick on
    // entry, never uninitialised.
    delete *result;
    *result = nullptr;
  }
  const KorDMModify* modifier = get_modifier();
  if (!modifier) return;
  const auto* references = modifier->get_objects(2);
  const auto* objects = modifier->get_objects(1);
  // Role 2 wins whenever it has objects and may move; role 1 is the fallback. The type passed in
  // therefore lasts only when neither role can be used and the function returns.
  if (references && !references->empty() && move_references_)
    object_type_ = 2;
  else if (!objects || objects->empty() || !move_objects_)
    return;
  else
    object_type_ = 1;
  KorDMPick* context = modifier->get_pick(object_type_);

  KorDMPickInfo* pick = nullptr;
  if (context && own && !object) {
    // Which object: a key point along the line first, else a point.
    KorArray<KorDM::PickType> types;
    types.append(pick_type);
    std::unique_ptr<KorDMPickInfo> found(context->pick_control_point(line, 0, &types, nullptr, false, nullptr));
    // The key-point hit is used only within the tolerance; otherwise a point pick is tried and has
    // to pass the same test. If both miss, object stays null and no pick is made.
    if (!movesel_within(line, found.get(), tolerance))
      found.reset(context->pick_point(line, 0, &types, nullptr, nullptr));
    if (movesel_within(line, found.get(), tolerance)) object = found->get_object();
  }
  if (context && object) {
    KorScHashMap<KorDMObject*, int> filter;
    // The filter limits the pick to the chosen object. A face in modeling mode 2 is entered
    // through its half edges instead, so the pick then names a half edge and not the face.
    const bool half_edge_face = object->is_face() && object->get_modeling_mode() == 2;
    if (half_edge_face) {
      for (KorDMObject* half_edge : object->get_half_edges()) filter.enter(half_edge, 0);
    } else {
      filter.enter(object, 0);
    }
    if (move_mode_ == 4) {
      if (object->is_curve() || object->is_gen_surface()) {
        // The whole "or" chain is the condition: 3 for curves, for faces picked through half edges
        // or when the caller asked for 3, otherwise 2. A plain surface asked for with mode 1 is
        // thus picked with 2. Objects of other kinds get no pick in move mode 4.
        const KorDM::PickMode m = mode == 3 || object->is_curve() || half_edge_face ? 3 : 2;
        pick = context->pick_point(line, m, nullptr, &filter, nullptr);
      }
    } else if (pick_kind_ == 1) {
      pick = context->pick_point(line, mode, nullptr, &filter, nullptr);
    } else if (pick_kind_ == 2) {
      pick = context->pick_control_point(line, mode, nullptr, &filter, false, nullptr);
      // Key-point picks too far from the line are dropped here, while the point picks above are
      // kept at whatever distance they have.
      if (!movesel_within(line, pick, tolerance)) {
        delete pick;
        pick = nullptr;
      }
    }
  }

  if (own) {
    rigid_neighbours_.clear();
    if (pick && movesel_property_type(pick->get_object()) == 2) {
      // An object with property type 2 moves only together with its rigid component. The other
      // members are remembered for add_rigid_neighbour_info; if no component holds the object, or
      // the move mode is 4 or 5, held stays false and the pick is dropped.
      bool held = false;
      if (move_mode_ != 4 && move_mode_ != 5) {
        KorDMObject* picked = pick->get_object();
        if (!picked || picked->is_surface_curve()) qrt_soft_assertion(kMoveSelectSource, kAtSelectRigidObject);
        KorArray<KorScHashMap<KorDMObject*, void*>*> components;
        if (KorDMTopo* topo = modifier->get_topo(object_type_)) topo->get_movable_rigid_components(components, true);
        for (KorScHashMap<KorDMObject*, void*>* component : components) {
          if (!held && component->contains(picked)) {
            held = true;
            for (const auto& member : *component)
              if (member.first != picked) rigid_neighbours_.append(member.first);
          }
          // The components are handed over to this function, so the loop runs to the end and
          // deletes them all, even after the right one is found.
          delete component;
        }
      }
      if (!held) {
        delete pick;
        pick = nullptr;
      }
    }
  }
  if (pick && movesel_property_type(pick->get_object()) == 1) {
    delete pick;
    pick = nullptr;
  }

  if (pick) {
    // For a rigid object both directions are passed as enabled with law 1. falloff_weight raises
    // its base to the power law - 1 = 0, so every row gets weight 1 and the object keeps its
    // shape.
    const int kp_class = pick->set_mode(kp_mode_);
    if (movesel_property_type(pick->get_object()) == 2)
      set_pick_class(kp_class, KorArray<bool>(2, true), KorArray<int>(2, 1));
    else
      set_pick_class(kp_class, falloff_enabled_, falloff_types_);
  }

  const auto* kp_pick = dynamic_cast<const KorDMPickKP*>(pick);
  if (own && kp_pick && pick_kind_ == 2 && move_mode_ != 4 && kp_pick->get_vertices().size() > 1) {
    const KorArray<KorDMKP*>& candidates = kp_pick->get_vertices();
    const KorDMObject* picked = pick->get_object();
    const KorCgControlPointSurface* surface = picked->is_gen_surface() ? movesel_surface(picked) : nullptr;
    const std::size_t n = candidates.size();
    if (kp_class_ == 2 && !picked->is_gen_surface()) {
      pick_kps_.append(candidates[0]->clone());
      pick_kps_.append(candidates[1]->clone());
    } else if (kp_class_ == 2 && surface) {
      const int nu = static_cast<int>(surface->n_control_points_u());
      const int nv = static_cast<int>(surface->n_control_points_v());
      // A row pick on a surface is widened to the whole line of the net. Candidates (3,1) and
      // (3,2) share the first index, so on a 5 by 4 net the list becomes (3,0), (3,1), (3,2),
      // (3,3).
      if (candidates[0]->get_index() == candidates[1]->get_index()) {
        for (int j = 0; j < nv; ++j) pick_kps_.append(new KorDMSurfaceKP(candidates[0]->get_index(), j));
      } else {
        for (int i = 0; i < nu; ++i) pick_kps_.append(new KorDMSurfaceKP(i, candidates[0]->get_index2()));
      }
    } else if (kp_class_ == 3) {
      if (n < 3) {
        qrt_soft_assertion(kMoveSelectSource, kAtSelectShortCandidates);
      } else {
        // The first candidate is added again at the end to close the outline: four cell corners
        // give five entries.
        for (KorDMKP* kp : candidates) pick_kps_.append(kp->clone());
        pick_kps_.append(candidates[0]->clone());
      }
    }
    if (move_mode_ == 2) {
      // In move mode 2 this pair gives the direction. For a surface row it runs from the first
      // candidate to the fourth, the same one add_modified_surface_kps_kp takes its net
      // differences towards; for a single key point it runs to the second, which the size test
      // above guarantees.
      if (kp_class_ == 2 && picked->is_gen_surface()) {
        if (n < 4) {
          qrt_soft_assertion(kMoveSelectSource, kAtSelectShortCandidates);
        } else {
          tangent_kps_.append(candidates[0]->clone());
          tangent_kps_.append(candidates[3]->clone());
        }
      } else if (kp_class_ == 1) {
        tangent_kps_.append(candidates[0]->clone());
        tangent_kps_.append(candidates[1]->clone());
      }
    }
  }

  if (own) {
    data_->pick_ref = pick;
    picked_object_ = pick ? pick->get_object() : nullptr;
  } else {
    *result = pick;
  }
  draw();
}

// ---- the move table ----------------------------------------------------------------------------

void KorDMFuncMove::init_imp(bool references) {
  delete init_pick_;
  init_pick_ = nullptr;
  // picked_object_ is passed by value, so it survives do_selection clearing the member. An object
  // chosen earlier is picked again directly, and the search along the line happens only when there
  // was none.
  do_selection(data_->pick_line, pick_mode_, object_type_, picked_object_, pick_type_, pick_tolerance_, kp_colour_,
               kp_line_width_, nullptr);
  KorDMPickInfo* pick = data_->pick_ref;
  if (!pick) {
    has_modified_ = false;
    return;
  }
  has_modified_ = true;
  if (kp_class_ < 1 || kp_class_ > 3) qrt_soft_assertion(kMoveSelectSource, kAtSelectKPClass);
  // The drag direction depends on mode and class: the tangent for mode 4 and for mode 2 on a key
  // point or row, the normal for mode 2 on a cell and for modes 3 and 5. Where the pick has none,
  // a zero vector is set. Mode 6 needs its rotation centre and axis before the strategies are
  // built, because they take them in their constructors.
  if ((move_mode_ == 2 && kp_class_ <= 2) || move_mode_ == 4) {
    prepare_for_modification(true);
    // The pick is read again after the preparation, so the local pointer does not have to outlive
    // that call.
    pick = data_->pick_ref;
    Kor3dVector tangent;
    pick->set_vector(pick->get_tangent(tangent) ? tangent : Kor3dVector());
  } else if (move_mode_ == 2 || move_mode_ == 3 || move_mode_ == 5) {
    prepare_for_modification(true);
    pick = data_->pick_ref;
    Kor3dDirection normal = Kor3dDirection::z_dir();
    pick->set_vector(pick->get_normal(normal) ? normal.vector() : Kor3dVector());
  } else if (move_mode_ == 6) {
    set_rotation_frame(pick->get_original_point());
  }
  init_pick_ = pick->clone();
  if (!data_->modified_infos) data_->modified_infos = new MoveTable;
  // The order matters. add_modified_entity_info and the rigid step replace an object's existing
  // entry, whereas the preselected step appends to it; run earlier, its key points would be lost
  // with the replaced move.
  add_modified_entity_info(references, pick);
  add_modified_neighbour_info(references);
  add_rigid_neighbour_info();
  add_preselected_kp_info(references);
}

void KorDMFuncMove::add_modified_kps_kp(KorDMObject* object, bool references, const KorArray<KorDMKP*>& kps,
                                        KorDMMoveKP* move, double x) {
  // The weight x counts only when kps is empty: the builders then give it to all key points, 1.0
  // for rigid partners and 0.0 as the base for preselected ones. With key points given, the
  // weights come from the class and falloff instead. An object of none of these kinds gets no
  // modifications.
  if (object->is_curve())
    add_modified_curve_kps_kp(object, references, kps, move, x);
  else if (object->is_gen_surface())
    add_modified_surface_kps_kp(object, references, kps, move, x);
  else if (object->is_polygon())
    add_modified_polygon_kps_kp(object, references, kps, move, x);
  else if (object->is_mesh())
    add_modified_scan_kps_kp(object, references, kps, move, x);
}

void KorDMFuncMove::add_modified_entity_info(bool references, KorDMPickInfo* pick) {
  KorDMObject* object = pick ? pick->get_object() : nullptr;
  if (!object) return;
  if (!data_->modified_infos) data_->modified_infos = new MoveTable;
  object->prepare_for_geometry_modification();
  const bool shaped = object->is_curve() || object->is_gen_surface();
  // The strategy is expected to take this parameter over and leave the pointer null. One still set
  // after construction is reported and deleted at the end, so it is freed whichever branch ran.
  KorDMPar* par = pick->parameter();
  KorDMMove* strategy = nullptr;
  int at_kept = 0;
  if (move_mode_ == 4 && shaped) {
    // The option packs two choices: its remainder by 4 selects the kind, and a value above 3 sets
    // a further flag. Option 6 has remainder 2, so it builds the single extrapolation with the
    // first and third flags on; 3 and 7 both build the multi version.
    if (extrapolation_option_ % 4 == 3)
      strategy = new KorDMMoveExtrapolationMulti(object, par, false, false, false, edge_infos_, 1.0);
    else
      strategy = new KorDMMoveExtrapolation(object, par, extrapolation_option_ % 4 == 2, extrapolation_option_ % 4 == 0,
                                            extrapolation_option_ > 3, 0);
    at_kept = kAtSelectParameterKept;
    // Kept from the first extrapolated object. The picked object is entered before its neighbours,
    // so they do not displace it.
    if (!extrapolated_object_) extrapolated_object_ = object;
  } else if (pick_kind_ == 1 && move_mode_ == 5 && shaped) {
    strategy = new KorDMMoveOffset(object, par);
    at_kept = kAtSelectOffsetParameterKept;
  } else if (pick_kind_ == 1 && move_mode_ == 6 && shaped) {
    strategy = new KorDMMoveRotation(object, par, active_falloff_types_, rotation_center_, rotation_axis_);
    at_kept = kAtSelectRotationParameterKept;
  } else if (pick_kind_ == 1) {
    // Polygons and meshes land here in modes 5 and 6 too, since the offset and rotation strategies
    // above are for curves and surfaces only.
    auto* move = new KorDMMoveKP(object, par);
    strategy = move;
    at_kept = kAtSelectPointParameterKept;
    // A second parameter is needed because the first now belongs to the move. The builders are
    // called with delete_parameter false, so it stays ours to delete below.
    KorDMPar* second = pick->parameter();
    if (object->is_curve()) {
      add_modified_curve_kps_pt(object, dynamic_cast<KorDMCurvePar*>(second), move, false);
    } else if (object->is_gen_surface()) {
      add_modified_surface_kps_pt(object, dynamic_cast<KorDMSurfacePar*>(second), move, false);
    } else if (object->is_polygon()) {
      add_modified_polygon_kps_pt(object, dynamic_cast<KorDMPolygonPar*>(second), move, false);
    } else if (object->is_mesh()) {
      add_modified_scan_kps_pt(object, dynamic_cast<KorDMMeshPar*>(second), move, false);
    }
    delete second;
  } else if (pick_kind_ == 2) {
    auto* move = new KorDMMoveKP(object, par);
    strategy = move;
    at_kept = kAtSelectKPParameterKept;
    // Only a key-point pick has candidates to read.
    if (const auto* kp_pick = dynamic_cast<const KorDMPickKP*>(pick))
      add_modified_kps_kp(object, references, kp_pick->get_vertices(), move, 1.0);
  }
  if (par) {
    qrt_soft_assertion(kMoveSelectSource, at_kept ? at_kept : kAtSelectPointParameterKept);
    delete par;
  }
  if (!strategy) return;
  // The table stores raw pointers to heap-allocated counted pointers, so the old holder has to be
  // deleted before its slot is overwritten.
  if (KorRCPtr<KorDMMove>** old = data_->modified_infos->find(object)) delete *old;
  data_->modified_infos->enter(object, new KorRCPtr<KorDMMove>(strategy));
  if (move_mode_ == 4 && shaped && extrapolation_option_ % 4 == 3) {
    // The edge map is ordered by address; the table's order is the order
    // the readjustment takes the objects in, so they go in in the model's
    // order (the topology's list), those the topology does not hold after.
    const auto enter = [this](KorDMObject* o) {
      // These objects enter with a null holder, meaning listed but without a strategy of their
      // own. Code that reads the table must test the holder before using it. The contains test
      // keeps the picked object's strategy and makes the second pass skip what the first entered.
      if (edge_infos_.contains(o) && !data_->modified_infos->contains(o)) data_->modified_infos->enter(o, nullptr);
    };
    if (KorDMTopo* topo = topo_for(references))
      for (const auto& entry : topo->objects()) enter(entry.first);
    for (const auto& entry : edge_infos_) enter(entry.first);
  }
}

void KorDMFuncMove::add_modified_neighbour_info(bool references) {
  KorDMPickInfo* pick = data_->pick_ref;
  KorDMObject* object = pick ? pick->get_object() : nullptr;
  if (!object || movesel_property_type(object) != 0 || !get_modifier()) return;
  KorDMTopo* topo = border_topo(object, references);
  if (!topo) return;
  // The own pick's class and falloff hold for the displacement: the
  // neighbour picks change them only for their own builders.
  const int own_class = kp_class_;
  const KorArray<bool> own_enabled = active_falloff_enabled_;
  const KorArray<int> own_types = active_falloff_types_;
  const auto* kp_pick = dynamic_cast<const KorDMPickKP*>(pick);
  const KorCgControlPointSurface* surface = object->is_gen_surface() ? movesel_surface(object) : nullptr;
  const KorArray<KorDMKP*>* candidates = kp_pick ? &kp_pick->get_vertices() : nullptr;
  const bool surface_kps = surface && candidates && pick_kind_ == 2;
  const int nu = surface ? static_cast<int>(surface->n_control_points_u()) : 0;
  const int nv = surface ? static_cast<int>(surface->n_control_points_v()) : 0;
  const bool two = candidates && candidates->size() >= 2;
  // Equal first indices mean the picked row runs along v, equal second indices that it runs along
  // u. With fewer than two candidates both are false.
  const bool shares_u = two && (*candidates)[0]->get_index() == (*candidates)[1]->get_index();
  const bool shares_v = two && (*candidates)[0]->get_index2() == (*candidates)[1]->get_index2();
  // Shared by all the visits below. The first visit records what it meets, so the later ones at
  // row ends, cell edges and corners handle only neighbours not met yet.
  KorScHashMap<KorDMObject*, int> seen;

  // Picks every neighbour of `object` at par (deleted here) along the line
  // through `position`; `fresh` skips neighbours met before.
  auto visit = [&](KorDMPar* par, const Kor3dPoint& position, bool fresh, bool skip_self, int at_null, int at_class,
                   int wanted_class) {
    KorScHashMap<KorDMObject*, int> neighbours;
    if (par) topo->get_parameter_neighbors(object, par, kSelectNeighbourReach, neighbours);
    delete par;
    // The neighbour is picked along a line parallel to the original pick line, moved to the place
    // examined on the picked object.
    const Kor3dLine line(position, data_->pick_line.vector());
    for (const auto& entry : neighbours) {
      KorDMObject* neighbour = entry.first;
      if (!neighbour) {
        qrt_soft_assertion(kMoveSelectSource, at_null);
        continue;
      }
      if (fresh && seen.contains(neighbour)) continue;
      seen.enter(neighbour, 0);
      const bool free_other = movesel_property_type(neighbour) == 0 && (!skip_self || neighbour != object);
      // Only modes 4 and 5 rule out neighbours with a property, or the picked object itself where
      // skip_self is set. Other modes go on and rely on do_selection, which drops property type 1.
      if (!free_other && (move_mode_ == 4 || move_mode_ == 5)) continue;
      KorDMPickInfo* found = nullptr;
      do_selection(line, pick_mode_, object_type_, neighbour, pick_type_, pick_tolerance_, kp_colour_, kp_line_width_,
                   &found);
      // A key-point pick has to lie within 0.01 of the line, so a neighbour whose key points do
      // not line up there gets no move. Point picks are accepted at any distance.
      if (found && (pick_kind_ != 2 || movesel_within(line, found, kSelectNeighbourReach))) {
        if (wanted_class ? kp_class_ != wanted_class : (kp_class_ < 1 || kp_class_ > 3))
          qrt_soft_assertion(kMoveSelectSource, at_class);
        if (fresh && move_mode_ == 5 && wanted_class == 1) {
          // The ends of a row follow along their normals, not as offsets.
          move_mode_ = 3;
          add_modified_entity_info(references, found);
          move_mode_ = 5;
        } else {
          add_modified_entity_info(references, found);
        }
      }
      // The table entry does not refer to this pick: the strategy took its own parameter, so the
      // pick can go at once.
      delete found;
    }
  };
  // A temporary key-point pick on the object at the given key points.
  auto sample = [&](std::initializer_list<std::pair<const KorDMKP*, double>> kps) {
    KorArray<KorDMKP*> points;
    KorArray<double> values;
    for (const auto& [kp, value] : kps) {
      // Cloned because the key points passed in belong to the main pick or are locals of the
      // caller, while the temporary pick takes over the array it is given.
      points.append(kp->clone());
      values.append(value);
    }
    return std::make_unique<KorDMPickKP>(object, std::move(points), std::move(values));
  };

  if (surface_kps && kp_class_ == 2) {
    if (!two || (!shares_u && !shares_v)) {
      qrt_soft_assertion(kMoveSelectSource, two ? kAtSelectRowNotALine : kAtSelectShortCandidates);
    } else {
      // Neighbours of a row are sought from its middle. With 6 key points the middle falls between
      // indices 3 and 2, weighted one half each; with 5 it is index 2 alone with weight 1.
      const KorDMSurfaceKP mid_a = shares_u ? KorDMSurfaceKP((*candidates)[0]->get_index(), nv / 2)
                                            : KorDMSurfaceKP(nu / 2, (*candidates)[0]->get_index2());
      const KorDMSurfaceKP mid_b = shares_u ? KorDMSurfaceKP((*candidates)[0]->get_index(), nv / 2 - 1)
                                            : KorDMSurfaceKP(nu / 2 - 1, (*candidates)[0]->get_index2());
      const bool even = (shares_u ? nv : nu) % 2 == 0;
      const auto middle = even ? sample({{&mid_a, 0.5}, {&mid_b, 0.5}}) : sample({{&mid_a, 1.0}});
      visit(middle->parameter(), middle->geometry(false), false, true, kAtSelectNullNeighbour, kAtSelectNeighbourClass,
            0);
    }
  } else {
    visit(pick->parameter(), pick->geometry(false), false, true, kAtSelectNullNeighbour, kAtSelectNeighbourClass, 0);
  }

  if (surface_kps && kp_class_ == 2) {
    const int saved_mode = kp_mode_;
    // do_selection passes kp_mode_ to each neighbour pick, so at the row's ends the neighbours are
    // asked for single key points (class 1) and not for rows.
    kp_mode_ = 1;
    if (!shares_u && !shares_v) {
      qrt_soft_assertion(kMoveSelectSource, kAtSelectRowEnds);
    } else {
      const int u = (*candidates)[0]->get_index();
      const int v = (*candidates)[0]->get_index2();
      const KorDMSurfaceKP ends[2] = {shares_u ? KorDMSurfaceKP(u, 0) : KorDMSurfaceKP(0, v),
                                      shares_u ? KorDMSurfaceKP(u, nv - 1) : KorDMSurfaceKP(nu - 1, v)};
      for (const KorDMSurfaceKP& end : ends)
        visit(end.parameter(*surface), end.geometry(*surface), true, false, kAtSelectRowEndNullNeighbour,
              kAtSelectRowEndClass, 1);
    }
    kp_mode_ = saved_mode;
    kp_class_ = 2;
  } else if (surface_kps && kp_class_ == 3 && move_mode_ != 4) {
    if (candidates->size() != 4) {
      qrt_soft_assertion(kMoveSelectSource, kAtSelectCellCandidates);
    } else {
      const int saved_mode = kp_mode_;
      kp_mode_ = 3;
      const auto& c = *candidates;
      for (int i = 0; i < 4; ++i) {
        // Two successive corners at one half each give the middle of an edge, with i = 3 wrapping
        // round to corner 0. This needs the four candidates in order round the cell.
        const auto edge =
            sample({{c[static_cast<std::size_t>(i)], 0.5}, {c[static_cast<std::size_t>((i + 1) % 4)], 0.5}});
        visit(edge->parameter(), edge->geometry(false), true, false, kAtSelectCellNullNeighbour, kAtSelectCellClass, 3);
      }
      // Corners come after edges on purpose: neighbours across an edge are already in seen, so
      // this pass adds just those first met at a corner, such as a diagonal one.
      for (int i = 0; i < 4; ++i) {
        const auto corner = sample({{c[static_cast<std::size_t>(i)], 1.0}});
        visit(corner->parameter(), corner->geometry(false), true, false, kAtSelectCellNullNeighbour, kAtSelectCellClass,
              3);
      }
      kp_mode_ = saved_mode;
      kp_class_ = 3;
    }
  }
  kp_class_ = own_class;
  active_falloff_enabled_ = own_enabled;
  active_falloff_types_ = own_types;
}

void KorDMFuncMove::add_rigid_neighbour_info() {
  if (!data_->modified_infos) return;
  const KorArray<KorDMKP*> none;
  for (KorDMObject* object : rigid_neighbours_) {
    if (!object) continue;
    KorDMPar* par = nullptr;
    auto* move = new KorDMMoveKP(object, par);
    // The empty key-point list makes the builder give weight 1 to the whole object, so it follows
    // the drag without changing shape. The builders return before they consult the topology in
    // that case, so the false passed for references has no effect.
    add_modified_kps_kp(object, false, none, move, 1.0);
    if (KorRCPtr<KorDMMove>** old = data_->modified_infos->find(object)) delete *old;
    data_->modified_infos->enter(object, new KorRCPtr<KorDMMove>(move));
  }
}

void KorDMFuncMove::add_preselected_kp_info(bool references) {
  const KorDMModify* modifier = get_modifier();
  if (!data_->modified_infos || !modifier) return;
  KorDMPick* context = modifier->get_pick(references ? 2 : 1);
  const KorDMPick::KPSelection* preselected = context ? context->get_pre_defined_kps() : nullptr;
  // Applies only to key-point picks outside move mode 4; any other drag ignores the preselection.
  if (!preselected || preselected->empty() || pick_kind_ != 2 || move_mode_ == 4) return;
  const KorArray<KorDMKP*> none;
  for (const auto& [object, kps] : *preselected) {
    if (!object || !kps) continue;
    object->prepare_for_geometry_modification();
    KorDMMoveKP* move = nullptr;
    if (KorRCPtr<KorDMMove>** holder = data_->modified_infos->find(object)) {
      // Key points can be added only to a key-point move. A null holder or another kind of
      // strategy is reported and the object skipped, leaving its entry as it was.
      move = *holder ? dynamic_cast<KorDMMoveKP*>((*holder)->get()) : nullptr;
      if (!move) {
        qrt_soft_assertion(kMoveSelectSource, kAtSelectPreselectedNoMove);
        continue;
      }
    } else {
      KorDMPar* par = nullptr;
      move = new KorDMMoveKP(object, par);
      // An object not yet in the table starts with weight 0 on all its key points, so only the
      // preselected ones appended below move it.
      add_modified_kps_kp(object, references, none, move, 0.0);
      data_->modified_infos->enter(object, new KorRCPtr<KorDMMove>(move));
    }
    const KorCgEntity* entity = KorDMMove::working_entity(object);
    if (!entity) continue;
    // The selection keeps its own key points, hence the clone. Each is appended after the
    // modifications the move already has, at full weight and with zero exponents, whatever the
    // falloff.
    for (const KorDMKP* kp : *kps)
      if (kp) add_kp_mod(*entity, kp->clone(), 1.0, 0, 0, move);
  }
}
