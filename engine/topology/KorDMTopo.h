// KorDMTopo: the topology and continuity manager of the objects of one
// modelling operation. Its versioned data (KorDMTopo_Data) hold the object
// set and two kernel meshes: the curve mesh (every curve-like object an edge,
// every curve end a vertex carrying a continuity record) and the surface
// mesh. The manager connects objects with required continuity levels,
// measures what they reach, fixes connections, and after objects changed
// readjusts their neighbours (prepare_adjust before the change, adjust after
// it). The meshes are built lazily, both together, by the first operation
// that needs them; copy-on-write under a cache copies both, so undo restores
// objects, records and adjusters together.
//
// The surface half enters every surface and trimmed face into the surface
// mesh (records on the edges, corners on the vertices, an adjuster per
// object); surface connections answer false and surface matching false with
// all outputs 1 until the connection half exists.
//
// Tolerances: the two tolerance sets of the parameter record (distance,
// tangent angle in radians, curvature ratio, torsion angle in radians) are
// clamped to [0, pi/2], [0, 1] and [0, pi/2]; a value that is not a number
// counts as 0.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorCMDataSet.h"
#include "KorDM.h"
#include "KorDMApprox.h"
#include "KorDMParam.h"
#include "KorDMTopoConnectPar.h"
#include "KorDMTopoDiffGeom.h"
#include "KorHashMap.h"
#include "KorList.h"
#include "KorMap.h"
#include "KorString.h"
#include "kelcg_sort_t.h"

class KorAttrib;
class KorBrSurfaceCurve;
class KorCgEntity;
class KorDMCrvCont;
class KorDMCrvTopoAdjust;
class KorDMObject;
class KorDMPar;
class KorDMSrfCont;
class KorDMSrfTopoAdjust;
class KorDMTopo;
class KorDMTopoAdjustInfo;
class KorDMTopoConnectInfo;
class KorDiDraw;
class KorDiItemKey;
class KorJournal;
class KorScEdge;
class KorScFace;
class KorScMesh;
class KorScVertex;

// Sort element of one curve for KorDMTopo::sort_curves: its end points and
// the curve ends touching them. Two points coincide when their distance is
// strictly below the tolerance (stored as its absolute value).
class BLX_BASICS_API KorDMSortCurve {
 public:
  KorDMSortCurve(KorDMObject* object, const KorCgEntity* entity, double tolerance);
  KorDMSortCurve(const KorDMSortCurve&) = delete;
  KorDMSortCurve& operator=(const KorDMSortCurve&) = delete;
  virtual ~KorDMSortCurve();

  virtual bool coincide(const Kor3dPoint& a, const Kor3dPoint& b) const;

  KorDMObject* key() const { return key_; }
  const Kor3dPoint& start_point() const { return start_; }
  const Kor3dPoint& end_point() const { return end_; }
  double tolerance() const { return tolerance_; }
  // The ends of other elements touching this element's start (side 0) or end (side 1).
  KorList<KelCgSortInfo<KorDMObject*>>& touching(int side) { return side == 0 ? *start_list_ : *end_list_; }

 private:
  KorDMObject* key_;
  KorList<KelCgSortInfo<KorDMObject*>>* start_list_;  // owned
  KorList<KelCgSortInfo<KorDMObject*>>* end_list_;    // owned
  double tolerance_;
  Kor3dPoint start_;
  Kor3dPoint end_;
};

class BLX_BASICS_API KorDMTopo_Data : public KorCMData<KorDMTopo> {
 public:
  explicit KorDMTopo_Data(KorCMDataSet<KorDMTopo_Data>* set);
  // With deep: the object set and full copies of both meshes, exchanged so
  // that this new version keeps the meshes `other` had and `other` continues
  // on the copies (whose fresh adjusters the objects now hold). Without:
  // an empty version of the same owner.
  KorDMTopo_Data(const KorDMTopo_Data& other, bool deep);
  // Versions never share meshes.
  KorDMTopo_Data(const KorDMTopo_Data&) = delete;
  KorDMTopo_Data& operator=(const KorDMTopo_Data&) = delete;
  // Deletes both meshes with their records.
  ~KorDMTopo_Data() override;
  // The general data, then "            data  = ...".
  void print_debug(KorJournal& journal) const override;

  KorScHashMap<KorDMObject*, int> objects;  // value always 0; not owned
  KorScMesh* curve_mesh = nullptr;          // owned
  KorScMesh* surface_mesh = nullptr;        // owned
};

class BLX_BASICS_API KorDMTopo : public KorCMDataSet<KorDMTopo_Data> {
 public:
  // `marker_colour`: colour index of the marker texts (14 in a modifier's
  // topologies, 24 in a trimmed face's own one).
  explicit KorDMTopo(int marker_colour = 14, KorCMCache* cache = nullptr);
  ~KorDMTopo() override;
  // Versions and display items are not shared between topologies.
  KorDMTopo(const KorDMTopo&) = delete;
  KorDMTopo& operator=(const KorDMTopo&) = delete;

  KorString get_type_name() const override { return KorString("KorDMTopo"); }
  // Removes the display; under a cache a deferred deletion that undo reverses,
  // else the topology is destroyed unless keep.
  void delete_object(bool keep) override;
  // Redraws so that the markers follow the restored version.
  void undo_redo_call_back() override;

  // ---- settings
  void attach_journal(KorJournal* journal) { journal_ = journal; }
  void set_debug_level(KorDebug level) { trace_level_ = level; }
  void attach_view(KorDiDraw* view);
  KorDiDraw* get_view() const { return view_; }
  void set_view_level(KorDM::ViewLevel level);
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  void set_debug_view_info();
  void draw();
  void set_parameter(const KorDMParam::Topo& parameter);
  void get_parameter(KorDMParam::Topo& parameter) const;
  KorDMParam::Topo get_parameter() const {
    KorDMParam::Topo parameter;
    get_parameter(parameter);
    return parameter;
  }
  bool has_parameter() const { return parameters_set_; }
  int get_marker_colour() const { return marker_colour_; }

  // ---- membership
  bool add_object(KorDMObject* obj, bool redraw);
  bool remove_object(KorDMObject* obj, bool redraw);
  bool contains(const KorDMObject* obj) const;
  int n_objects() const;
  void objects_are_modified(const KorArray<KorDMObject*>& objects, bool second_slot);

  // ---- connection, fixing and adjustment
  bool compute_matching(KorDMObject* obj, KorDMObject* other, const KorDMTopoConnectPar& par1,
                        const KorDMTopoConnectPar& par2, KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur,
                        KorDM::TorInfo tor, KorDM::PosInfo& pos_out, KorDM::TanInfo& tan_out, KorDM::CurInfo& cur_out,
                        KorDM::TorInfo& tor_out);
  void connect_all(KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor,
                   const KorArray<KorDMObject*>* objects);
  // `info` must be null on entry (a set one is reported and refused, left
  // as it is); on success with requirements it receives the prepared
  // adjustment of the new connection, owned by the caller. An object whose
  // geometry is invalid or not finite is refused (kordmtopo 1097).
  bool connect_single(KorDMObject* obj, KorDMObject* other, KorDMTopoConnectPar& par1, KorDMTopoConnectPar& par2,
                      bool both_move, KorDM::PosInfo pos, const Kor3dVector& offset, KorDM::TanInfo tan, double angle,
                      KorDM::CurInfo cur, KorDM::TorInfo tor, KorDMTopoAdjustInfo*& info,
                      KorArray<KorDMObject*>& objects);
  void fix_all(const KorMap<KorDMObject*, KorDM::SrfEdgeInfo>& edges, const KorArray<bool>& fixed);
  void fix_modify(KorDMObject* obj, const KorDMPar& par, const KorArray<bool>& fixed, bool whole_side);
  void prepare_adjust(const KorArray<KorDMObject*>& objects, bool second_slot, bool modify_neighbours,
                      KorDMTopoAdjustInfo& info, KorDMObject* driver);
  // False, reported (kordmtopo 1437), when an object of the pass has invalid
  // or non-finite geometry, before the pass (nothing moved) or after it.
  // False, reported (kordmtoposrf 3410, 3411), when the surface step would
  // leave a shared edge next to the surfaces it changes worse than it found
  // it (gap, normal angle or curvature across, at the levels the edge's
  // record asks for) or fold a surface: those surfaces keep their input
  // (3410), or, where that is not enough, every surface of the pass (3411).
  // A pass that leaves no edge worse but some edge still off its levels
  // answers as its steps did and reports it (3416).
  bool adjust(const KorDMTopoAdjustInfo& info);
  // Number of adjust calls so far (a diagnostic for the modelling functions' tests).
  int n_adjusts() const { return n_adjusts_; }

  // ---- queries
  int get_crv_match_level(KorDMObject* obj, KorDM::CrvParInfo end);
  int get_srf_match_level(KorDMObject* obj, KorDM::SrfEdgeInfo edge, const KorUVPar& uv);
  // On success `opposite_par` is a new copy of the far end's parameter,
  // owned by the caller.
  bool get_crv_match_opposite(KorDMObject* obj, KorDM::CrvParInfo end, KorDMObject*& opposite, KorDMPar*& opposite_par,
                              bool respect_keep);
  bool get_neighbors(KorDMObject* obj, KorArray<KorDMTopoConnectInfo>& infos, bool respect_keep);
  void get_parameter_neighbors(KorDMObject* obj, KorDMPar* par, double distance,
                               KorScHashMap<KorDMObject*, int>& neighbours);
  void get_movable_rigid_components(KorArray<KorScHashMap<KorDMObject*, void*>*>& components, bool position_only);
  void find_connect_par(bool partial, KorDMObject* obj, KorDMTopoConnectPar*& par1, KorDMObject* other,
                        KorDMTopoConnectPar*& par2);

  // ---- the current version (no copy-on-write: a writer prepares first)
  KorScHashMap<KorDMObject*, int>& objects() const;
  KorScMesh*& curve_topo() const;
  KorScMesh*& surface_topo() const;
  // The continuity record of a curve-mesh vertex (null without one).
  static KorDMCrvCont* crv_record(const KorScVertex* vertex);
  // The mesh vertex of one curve end (2 start, 3 end); false when none.
  bool find_vertex(KorDMObject* obj, KorDM::CrvParInfo end, KorScEdge*& edge, KorScVertex*& vertex);
  // Coordinate-system objects owned by connections of this topology.
  int n_coord_systems() const { return static_cast<int>(coord_systems_.size()); }
  const KorArray<KorString>& get_marker_texts() const { return marker_texts_; }

  // Chains of curves whose ends coincide within the distance tolerance,
  // seeded in array order; the caller owns the lists.
  void sort_curves(const KorArray<KorDMObject*>& objects, KorList<KorList<KelCgSortInfo<KorDMObject*>>*>& chains);
  static void copy_crv_structure(KorScMesh* source, KorScMesh*& target);
  // A full copy of a surface mesh with its records and corners; every object
  // gets a fresh adjuster over the copied faces. A non-null target is
  // reported and nothing is copied.
  static void copy_srf_structure(KorScMesh* source, KorScMesh*& target, KorDiDraw* view, KorDM::ViewLevel level);

  // ---- surface mesh: records and corners
  // Gives a new vertex its corner with the object at uv (reported and
  // skipped for a null vertex or an object that is neither surface nor face).
  void initialize_outer_vertex(KorScVertex* vertex, KorDMObject* obj, const KorUVPar& uv);
  // An edge with a record that asks for more than no continuity or fixes something.
  bool is_connected_edge(KorScEdge* edge);
  // Rebuilds the edge's bases, samples, end directions, offsets and angles
  // from the objects' current geometry (offset and angle: null when not given).
  void update_edge(KorScEdge* edge, const Kor3dVector* offset, const double* angle);
  // Rebuilds the vertex's corner from the edges around it.
  void refresh_corner(KorScVertex* vertex);

  // ---- surface mesh: editing (faces are replaced through their object's
  // adjuster; records of the old face's edges are carried over)
  // Rebuilds the face over its vertex list with old_vertex replaced by
  // new_vertex; an edge that now coincides with another object's one-sided
  // edge enters this object as that record's second side.
  void replace_vertex(KorScFace* face, KorScVertex* old_vertex, KorScVertex* new_vertex);
  // Glues other_edge of other_face onto edge of face (first onto
  // other_first, second onto other_second) with the given levels. False,
  // nothing changed, for null or foreign elements, non-boundary edges,
  // non-finite offset or angle, a pinch, faces that would coincide or a
  // refused face replacement.
  bool glue_edges(KorScFace* face, KorScEdge* edge, KorScVertex* first, KorScVertex* second, KorScFace* other_face,
                  KorScEdge* other_edge, KorScVertex* other_first, KorScVertex* other_second, KorDM::PosInfo pos,
                  const Kor3dVector& vector, KorDM::TanInfo tan, double angle, KorDM::CurInfo cur, KorDM::TorInfo tor);
  // Puts the vertices (ordered from the edge's start vertex) into a boundary
  // edge of obj's face; the pieces get fresh records with the edge's number
  // and half-edge object. False, face unchanged, on bad input or a refused
  // replacement.
  bool insert_vertices(KorDMObject* obj, KorScFace*& face, KorScEdge* edge, const KorArray<KorScVertex*>& vertices);
  // Gives the fan of faces between from_edge and to_edge a vertex of its own.
  void split_vertex(KorScVertex* vertex, KorScEdge* from_edge, KorScEdge* to_edge, const KorArray<KorScFace*>& faces,
                    KorScVertex*& new_vertex);
  // Takes the vertex out of the face (it stays in the mesh); the edge that
  // spans it gets a fresh record. False, face unchanged, when refused.
  bool remove_vertex(KorScFace* face, KorScVertex* vertex, KorDM::SrfEdgeInfo number, KorDMObject* edge_object);
  // Splits and cleans up the vertices around a freed connection.
  void disconnect_edge(KorScEdge* edge);

  // ---- surface mesh: adjust preparation (slot: the entity slot of the pass)
  // Work data of the edge's record for the slot: work bases (both the
  // coarser one when position 2 or 3 has no single leader), side curves,
  // parameters along the work basis and the per-sample targets (frozen data
  // where the side is fixed). Fewer than two samples or no span between the
  // first and last: reported, every parameter at the range start.
  void init_edge(KorScEdge* edge, bool second_slot);
  // Marks the reference entries of the vertex's corner for the slot: the
  // driver's, else the immovable objects', else the leading objects of
  // property type 3, else those of type 3, else exactly the leading ones.
  void init_vertex(KorScVertex* vertex, bool second_slot, KorScHashMap<KorDMObject*, int>& leading,
                   KorDMObject* driver);
  // The corner step of an adjust pass on the vertex's corner: every surface
  // re-read from the slot's entity, then positions, normals, tangent planes,
  // symmetry corrections, edge tangents and common second- and third-order
  // forms made consistent with the connections, fixed data and the leading
  // entries. Changes only the corner record.
  void adjust_srf_vertex(KorScVertex* vertex, bool second_slot);
  // The edge step of an adjust pass on the edge's record: both sides' cross-
  // boundary rows sampled from the slot's entities, made to meet the
  // position, tangent, curvature and torsion levels (fixed data and the
  // leading side kept), refitted as the record's side curves and aligned
  // with the corners at both ends; level_done1/2 say how many rows the
  // stripes impose. Changes only the edge record; no samples, or rows that
  // could not be refitted, impose nothing.
  void adjust_srf_edge(KorScEdge* edge, bool second_slot);
  // A fresh record (levels 1, nothing fixed) for an edge of obj alone, filled
  // by update_edge. A null edge, or one refusing the record, is reported and
  // left as it is.
  void initialize_outer_edge(KorScEdge* edge, KorDMObject* obj, KorDM::SrfEdgeInfo info, KorDMObject* edge_object);

  // Scratch of the surface-edge adjustment and the edge initialisation.
  static KorDMApprox approx;
  static KorArray<Kor3dPoint> cpt;

 private:
  KorDMTopo_Data* data() const { return const_cast<KorDMTopo_Data*>(current_data()); }
  bool meshes_built() const;
  void build_meshes();
  double match_tolerance(int index) const { return match_tolerances_[index]; }
  bool adjust_object(KorDMObject* obj, bool second_slot);
  void delete_coord_systems();

  // ---- curve half
  // The object's curve adjuster when its edge lies in this topology's curve
  // mesh; null for objects without one or entered in another topology.
  KorDMCrvTopoAdjust* own_adjuster(const KorDMObject* obj) const;
  void add_crv_object(KorDMObject* obj);
  void remove_crv_object(KorDMObject* obj);
  void close_face_loops(KorScVertex* vertex, bool second_slot);
  bool compute_matching_crv(KorDMObject* obj1, KorDMObject* obj2, KorDM::CrvParInfo end1, KorDM::CrvParInfo end2,
                            KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor,
                            KorDM::PosInfo& pos_out, KorDM::TanInfo& tan_out, KorDM::CurInfo& cur_out,
                            KorDM::TorInfo& tor_out);
  bool connect_single_crv(KorDMObject* obj1, KorDMObject* obj2, KorDM::CrvParInfo end1, KorDM::CrvParInfo end2,
                          KorDM::PosInfo pos, const Kor3dVector& offset, KorDM::TanInfo tan, double angle,
                          KorDM::CurInfo cur, KorDM::TorInfo tor, bool both_move, KorDMTopoAdjustInfo* info,
                          KorArray<KorDMObject*>* objects);
  bool connect_plane_crv(KorDMObject* obj, KorDMObject* plane, KorDM::CrvParInfo end, KorDM::PosInfo pos,
                         KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor, KorDMTopoAdjustInfo* info,
                         KorArray<KorDMObject*>* objects);
  void disconnect_crv(KorDMObject* obj1, KorDMObject* obj2, KorDM::CrvParInfo end1, KorDM::CrvParInfo end2,
                      KorScVertex* vertex1, KorScVertex*& vertex2, KorScEdge* edge1, KorScEdge*& edge2);
  void connect_all_crv(KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor,
                       const KorArray<KorDMObject*>* objects);
  void prepare_adjust_crv(const KorArray<KorDMObject*>& objects, bool modify_neighbours, KorDMTopoAdjustInfo& info,
                          KorDMObject* leading_object);
  bool adjust_crv(const KorDMTopoAdjustInfo& info);
  void adjust_crv_vertex(KorScVertex* vertex, bool second_slot);
  void fix_all_crv(const KorMap<KorDMObject*, KorDM::SrfEdgeInfo>& objects, const KorArray<bool>& fixed);
  void fix_modify_crv(KorDMObject* obj, double t, const KorArray<bool>& fixed);
  void objects_are_modified_crv(const KorArray<KorDMObject*>& objects);
  void get_movable_rigid_components_crv(KorArray<KorScHashMap<KorDMObject*, void*>*>& components, bool position_only);
  // The record of a curve end and the other side (not copied).
  bool crv_opposite(KorDMObject* obj, KorDM::CrvParInfo end, KorDMObject*& opposite, const KorDMPar*& opposite_par);

  // ---- surface half
  void add_srf_object(KorDMObject* obj);
  void remove_srf_object(KorDMObject* obj);
  // The face and edge of obj nearest to the connect parameter's uv point;
  // false (reported) without face in this mesh, edge or edge number.
  // The picked uv point moves onto the edge; a range is clamped to the edge,
  // its ends snapped onto C0 breakpoints and the edge's vertices (both
  // snapped: no range); false (reported) when it collapses.
  bool find_picked_face_and_edge(KorDMObject* obj, KorDMTopoConnectPar& par, KorScFace*& face, KorScEdge*& edge);
  bool snap_picked_range(KorDMObject* obj, KorDMTopoConnectPar& par, KorScEdge* edge, KorDM::SrfEdgeInfo number,
                         KorDMObject* edge_object);
  // The two vertices that bound the picked stretch of the edge, inserting
  // vertices for a range; both null when the range collapses.
  void find_picked_vertices(KorDMObject* obj, const KorDMTopoConnectPar& par, KorScFace*& face, KorScEdge*& edge,
                            KorScVertex*& first, KorScVertex*& second);
  bool connect_single_srf(KorDMObject* obj, KorDMObject* other, KorDMTopoConnectPar& par,
                          KorDMTopoConnectPar& other_par, KorDM::PosInfo pos, const Kor3dVector& vector,
                          KorDM::TanInfo tan, double angle, KorDM::CurInfo cur, KorDM::TorInfo tor, bool adjust_other,
                          KorDMTopoAdjustInfo* info, KorArray<KorDMObject*>* objects);
  bool connect_plane_srf(KorDMObject* obj, KorDMObject* plane, KorScEdge* edge, KorDM::PosInfo pos, KorDM::TanInfo tan,
                         KorDM::CurInfo cur, KorDM::TorInfo tor, KorDMTopoAdjustInfo* info,
                         KorArray<KorDMObject*>* objects);
  bool adjust_srf(const KorDMTopoAdjustInfo& info);
  // The corner, edge and object steps of adjust_srf, without its safety net.
  bool adjust_srf_steps(const KorDMTopoAdjustInfo& info);
  // The surface step of prepare_adjust: the info's surface vertices, edges,
  // objects and drawn-in neighbours, the lead of every edge and the corner
  // references for the info's slot.
  void prepare_adjust_srf(const KorArray<KorDMObject*>& objects, bool modify_neighbours, KorDMTopoAdjustInfo& info,
                          KorDMObject* driver);
  // Renews the records, corners and adjusters of the objects' faces and
  // leaves their edges active with fresh work data for the slot.
  void objects_are_modified_srf(const KorArray<KorDMObject*>& objects, bool second_slot);
  // The objects at obj's nearest corner within the distance of p, else the
  // object across the edge at the parameter when that edge is near enough.
  void parameter_neighbors_srf(KorDMObject* obj, const KorDMPar& par, const Kor3dPoint& p, double distance,
                               KorScHashMap<KorDMObject*, int>& neighbours);
  void find_connect_par_srf(bool partial, KorDMObject* obj, KorDMTopoConnectPar*& par1, KorDMObject* other,
                            KorDMTopoConnectPar*& par2);
  // Rigid surfaces and faces connected through shared edges, one component
  // per connected group whose faces are all free (KorDMTopoIsFreeFace).
  void get_movable_rigid_components_srf(KorArray<KorScHashMap<KorDMObject*, void*>*>& components, bool position_only);
  // Copies the four flags into obj's side of the edge at uv (whole_side:
  // of every mesh edge of that surface edge or face boundary).
  // Fixing whole objects (value 0: along the outer boundary of all value-0
  // objects together; all flags clear: every edge), one side (1..4) or a
  // face boundary curve (5, through its mother face).
  void fix_all_srf(const KorMap<KorDMObject*, KorDM::SrfEdgeInfo>& objects, const KorArray<bool>& fixed);
  void fix_modify_srf(KorDMObject* obj, const KorUVPar& uv, const KorArray<bool>& fixed, bool whole_side);
  // Dissolves the connections among the listed surfaces and faces (when the
  // mesh existed before), then stitches clones of them and connects every
  // shared edge at the levels it reaches.
  void connect_partial_sides(const KorArray<KorDMObject*>& list, KorDM::PosInfo pos, KorDM::TanInfo tan,
                             KorDM::CurInfo cur, KorDM::TorInfo tor);
  void connect_all_srf(KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor,
                       const KorArray<KorDMObject*>* objects, bool mesh_existed);

  // ---- display
  void clear_display();
  void clear_surface_edges_display();
  void trace(const char* text) const;

  KorScHashMap<KorDMObject*, int> coord_systems_;  // owned objects; value always 0
  bool parameters_set_ = false;
  bool keep_continuity_ = false;
  bool align_control_points_ = false;
  double match_tolerances_[4] = {0.0, 0.0, 0.0, 0.0};
  bool show_markers_ = false;
  int marker_colour_;
  double display_tolerances_[4] = {0.0, 0.0, 0.0, 0.0};
  bool show_deviations_[4] = {false, false, false, false};
  int deviation_colours_[4] = {28, 24, 11, 19};
  KorJournal* journal_ = nullptr;  // not owned
  KorDebug trace_level_ = 0;
  KorDiDraw* view_ = nullptr;  // not owned
  KorDM::ViewLevel view_level_ = 1;
  KorAttrib* marker_attrib_ = nullptr;  // owned
  KorDiItemKey* marker_key_ = nullptr;
  KorArray<KorAttrib*> deviation_attribs_;  // 8 entries, owned
  KorArray<KorDiItemKey*> deviation_keys_;  // 8 entries
  KorArray<KorAttrib*> edge_attribs_;       // owned
  KorArray<KorDiItemKey*> edge_keys_;
  KorArray<Kor3dPoint> deviation_points_[8];
  KorArray<KorString> marker_texts_;
  int n_adjusts_ = 0;
  // The drawn-in neighbours' geometry as the last adjust found it, before it
  // restored them from their working copies (see adjust_srf).
  std::vector<std::pair<const KorDMObject*, std::unique_ptr<KorCgEntity>>> srf_pass_found_;
};

// The levels two surfaces or faces reach along their common edge, starting
// from the required ones (position 1/2, tangent 1/2/5, curvature and torsion
// 1/2/3; faces keep no curvature or torsion), measured at the edge ends and
// |n_interior| samples between with the four tolerances. False with all
// outputs 1 when nothing is reached, no edge curve is found or no sample
// could be compared.
BLX_BASICS_API bool compute_surface_matching(KorDMObject* obj1, KorDMObject* obj2, KorDMTopoConnectPar& par1,
                                             KorDMTopoConnectPar& par2, KorDM::PosInfo pos, KorDM::TanInfo tan,
                                             KorDM::CurInfo cur, KorDM::TorInfo tor, double tol0, double tol1,
                                             double tol2, double tol3, int n_interior, KorDM::PosInfo& pos_out,
                                             KorDM::TanInfo& tan_out, KorDM::CurInfo& cur_out, KorDM::TorInfo& tor_out);
// False when an edge record of the face fixes position, or (unless
// position_only) tangent, curvature or torsion on either side.
BLX_BASICS_API bool KorDMTopoIsFreeFace(KorScFace* face, bool position_only);
// Makes a surface connection's levels consistent: torsion 3 asks for
// curvature 3 and tangent 5, curvature 3 for tangent 5, torsion 2 or more
// for curvature 2, and curvature 2 or more for tangent 2 (from 1, 3 or 4).
BLX_BASICS_API void KorDMTopoRaiseLevels(KorDM::TanInfo& tan, KorDM::CurInfo& cur, KorDM::TorInfo tor);
// Makes the samples of every record on the face's edges run, on obj's side,
// from the edge's start vertex to its end vertex.
BLX_BASICS_API void KorDMTopoOrientFaceEdges(KorDMObject* obj, KorScFace* face);
// Gives the adjuster's object a new adjuster over the adjuster's faces.
BLX_BASICS_API void KorDMTopoRenewSrfAdjuster(KorDMSrfTopoAdjust* adjuster, KorDiDraw* view, KorDM::ViewLevel level);
// The nearest continuity edge of a surface or face object to uv (0 and
// null outputs when there is none); the foot point goes to `nearest`.
BLX_BASICS_API KorDM::SrfEdgeInfo KorDMTopoGetSrfEdgeInfo(KorDMObject* obj, const KorUVPar& uv, KorScFace*& face,
                                                          KorScEdge*& edge, KorDMObject*& edge_object,
                                                          KorUVPar* nearest);
// That edge as a new surface curve (the caller's): the straight uv segment
// of an untrimmed surface's edge, the piece of a face's boundary curve.
BLX_BASICS_API KorBrSurfaceCurve* KorDMTopoGetSrfEdgeCurve(KorDMObject* obj, const KorUVPar& uv,
                                                           KorDM::SrfEdgeInfo* number);
// Rebuilds obj's edge basis of the edge's record; params (when given) gets
// its approximation parameters from the start vertex to the end vertex (at
// least the two range ends).
BLX_BASICS_API void KorDMTopoSetEdgeBase(KorScEdge* edge, KorDMObject* obj, KorArray<double>* params);

// Makes the end legs of two control-point curves or polygons collinear at a
// joint of position 2 and tangent 2 that fixes neither: the common end point
// divides the segment between the inner control points in the ratio of the
// leg lengths.
BLX_BASICS_API void KorDMTopoAlignCrvEndLegs(KorDMCrvCont& record, KorCgEntity* curve1, KorCgEntity* curve2);
// Gives a vertex a fresh record for one curve end (all levels 1, nothing fixed).
BLX_BASICS_API void KorDMTopoInitCrvVertex(KorScVertex* vertex, KorDMObject* obj, KorDM::CrvParInfo end);
// The fix data rule: the fixed jet of a curve end from the entity; a
// polygon keeps the tangent flag only with more than one point and never
// curvature or torsion.
BLX_BASICS_API void KorDMTopoSetCrvFixData(const KorCgEntity* entity, const KorDMPar* par, KorDM::CrvParInfo end,
                                           KorDMJet& fixed_jet, KorArray<bool>& fixed);
// True when no end vertex of the edge carries a fixed flag that counts.
BLX_BASICS_API bool KorDMTopoIsFreeCrvEdge(KorScEdge* edge, bool position_only);
// Measures one curve joint for the deviation display: four flags, four
// deviations (position, tangent, curvature, torsion) and the two points.
BLX_BASICS_API void KorDMTopoMeasureCrvCont(KorDMCrvCont& record, KorArray<bool>& measured,
                                            KorArray<double>& deviations, KorArray<Kor3dPoint>& points);
// Measures one surface connection for the deviation display: four flags,
// four deviations (maxima over the samples, -1 where not measured) and the
// side-1 and side-2 point of every sample (a free edge repeats side 1's, or
// its frozen point when fixed).
BLX_BASICS_API void KorDMTopoMeasureSrfCont(KorDMSrfCont& record, KorArray<bool>& measured,
                                            KorArray<double>& deviations, KorArray<Kor3dPoint>& points);
