// KorDMFuncQuickSurfacing: the quick-surfacing function (function id 4). It
// covers every closed loop of a network of selected curves with four-sided
// surfaces: knots where the curves meet, connections between neighbouring
// knots, faces (closed loops of connections) and the surfaces of each face,
// joined through the modifier's topology manager. The undoable state lives
// in a LocalData record versioned in a KorDMDataSet.
// KorDMFuncQuickSurfacingParameter: the function's parameter record with its
// flat persistent form.
//
// The sources are split by area: the function, its data and parameters
// (KorDMFuncQuickSurfacing.cpp), curve intake and pipeline (...Intake.cpp),
// point-set split, refinement and fitting (...Fit.cpp), knots (...Knots.cpp),
// connections (...Connections.cpp), normals and faces (...Faces.cpp),
// surfaces of a face (...Surfaces.cpp), continuity across faces
// (...Continuity.cpp), shared tangent planes of tangent builds
// (...Tangent.cpp) and display (...Display.cpp).
#pragma once

#include <map>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMApprox.h"
#include "KorDMFunc.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"
#include "KorUVPar.h"

class KorAttrib;
class KorCgCurve;
class KorCgEntity;
class KorCgPolygon;
class KorCgSurface;
class KorDiItemKey;
class KorDMObject;
class KorDMObjectSet;
class KorDMPar;
class KorDMProjBase;
class KorDMTopo;
class KorSbBSpline;

// Tests reach the private steps through specialisations of this template
// (one tag type per test file).
template <class Tag>
struct KorDMFuncQuickSurfacingTestAccess;

class BLX_BASICS_API KorDMFuncQuickSurfacingParameter : public KorDMFuncParameter {
 public:
  KorDMFuncQuickSurfacingParameter() = default;
  KorDMFuncQuickSurfacingParameter(const KorDMFuncQuickSurfacingParameter& other);
  KorDMFuncQuickSurfacingParameter& operator=(const KorDMFuncQuickSurfacingParameter& other);
  // Owns nothing; clears both pointers.
  ~KorDMFuncQuickSurfacingParameter() override;

  KorDMFuncParameter* clone() const override;
  // Reads the second pair: ints order, segments, level, rep_type, relative,
  // relative_value; doubles absolute_value, smoothing_factor, gap_tolerance.
  // Shorter arrays are refused and leave the record unchanged.
  bool set_data(const KorArray<int>& ints1, const KorArray<double>& doubles1, const KorArray<int>& ints2,
                const KorArray<double>& doubles2) override;
  // Empties all four arrays, then writes the second pair.
  bool get_data(KorArray<int>& ints1, KorArray<double>& doubles1, KorArray<int>& ints2,
                KorArray<double>& doubles2) const override;
  int get_current_version() const override { return 1; }
  int get_current_subversion() const override { return 0; }

  void* aux_pointer = nullptr;           // opaque, never dereferenced
  KorDMObjectSet* object_set = nullptr;  // not owned
  int order = 4;
  int segments = 1;
  int level = 1;
  int rep_type = 1;
  bool relative = false;
  int relative_value = 1;
  double absolute_value = 0.5;
  double smoothing_factor = 0.1;
  double gap_tolerance = 0.5;
};

class BLX_BASICS_API KorDMFuncQuickSurfacing : public KorDMFunc {
 public:
  struct Connection;
  struct Face;

  // A point where curves of the network meet.
  struct Knot {
    Knot() = default;
    ~Knot();
    Knot(const Knot&) = delete;
    Knot& operator=(const Knot&) = delete;
    // Deletes the inner maps with their parameters and empties curve_pars.
    void clear_pars();

    // Per curve through the knot: partner curve -> parameter of the curve at
    // the knot. The knot owns the inner maps and the parameters.
    KorScHashMap<KorDMObject*, KorScHashMap<KorDMObject*, KorDMPar*>*> curve_pars;
    Kor3dPoint point = Kor3dPoint(0.0, 0.0, 0.0);
    bool inner = false;
    Kor3dDirection normal = Kor3dDirection::z_dir();
    KorArray<Knot*>* group = nullptr;  // valid only while the normals are computed; not owned
    KorArray<Knot*> other_knots;
    KorArray<Connection*> links;  // connections that start or end here; not owned
    KorArray<bool> link_used;     // one flag per entry of links
    // Creation number: the strict order of knot records (where two knots must
    // be told apart without a geometric reason, the lower number comes first).
    long serial = 0;
  };

  // A stretch of the network between two neighbouring knots.
  struct Connection {
    Knot* start = nullptr;
    Knot* end = nullptr;
    bool consistent = false;
    KorDMObject* first_curve = nullptr;  // null for a straight connection
    KorDMObject* last_curve = nullptr;
    Kor3dDirection start_dir = Kor3dDirection::z_dir();
    Kor3dDirection end_dir = Kor3dDirection::z_dir();
    KorArray<Kor3dPoint> points;  // polyline from start to end; owned
    Face* face1 = nullptr;
    Face* face2 = nullptr;
  };

  // A closed loop of connections with its boundary pieces and surfaces.
  struct Face {
    Face() = default;
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    KorArray<KorArray<Connection*>*> sides;  // lists owned, connections not
    KorArray<KorArray<double>> side_pars;
    KorArray<KorArray<bool>*> side_reversed;  // lists owned
    KorArray<KorArray<Kor3dPoint>> piece_points;
    KorArray<KorArray<double>> piece_pars;
    KorArray<KorArray<Kor3dPoint>> inner_points;
    KorArray<KorArray<double>> inner_pars;
    KorArray<KorDMObject*> surfaces;  // not owned
  };

  // The tangent planes a tangent build gives every face along its boundary
  // pieces and inner lines: by the face's polyline, its points again with
  // the plane's normal at each.
  struct TangentLine {
    KorArray<Kor3dPoint> points;
    KorArray<Kor3dVector> normals;
  };
  struct TangentPlanes {
    std::map<const KorArray<Kor3dPoint>*, TangentLine> lines;
  };
  // The smoothing of the network's curves as displacements of their
  // polylines' points, by connection: the faces on both sides of a curve fit
  // their edges to the same displaced polyline without smoothing of their
  // own, so that their edges coincide.
  struct NetworkShifts {
    std::map<const Connection*, KorArray<Kor3dVector>> by_connection;
    bool empty() const { return by_connection.empty(); }
  };

  // Per selected curve: its hull and the knots on it.
  struct Info {
    Kor3dLine hull_axis;
    double hull_radius = 0.0;
    KorArray<Knot*> curve_knots;  // not owned
  };

  // Closest approach of two curves, only while knots are computed.
  struct IntersectInfo {
    Kor3dPoint point = Kor3dPoint(0.0, 0.0, 0.0);
    double distance = 0.0;
    int segment1 = 0;
    double par1 = 0.0;
    int segment2 = 0;
    double par2 = 0.0;
  };

  // The undoable state of the function.
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMFuncQuickSurfacing* owner_function) : owner(owner_function) {}
    // clear, then the containers.
    ~LocalData() override;
    LocalData(const LocalData&) = delete;
    LocalData& operator=(const LocalData&) = delete;
    // Deletes the Infos (not the curve objects), the knots, connections and
    // faces; empties new_surfaces.
    void clear() override;
    // A new LocalData of the same function; with `copy` a deep copy of the
    // structure (same curve and surface objects).
    LocalData* clone(bool copy) const override;

    // Parameters: the record defaults until the first set_parameter.
    double gap_tolerance = 0.5;
    double smoothing_factor = 0.1;
    int order = 4;
    int segments = 1;
    int rep_type = 1;
    bool relative = false;
    int relative_value = 1;
    double absolute_value = 0.5;
    KorScHashMap<KorDMObject*, Info*> selected_curves;        // curve objects and Infos owned
    KorArray<KorDMObject*> new_surfaces;                      // members of the object set
    KorArray<Knot*> knots;                                    // owned
    KorScHashMap<Knot*, KorArray<Connection*>*> connections;  // lists and connections owned
    KorArray<Face*> faces;                                    // owned
    KorDMFuncQuickSurfacing* owner;
  };

  // The angles are given in degrees and kept in radians; `tangent` asks for
  // tangent continuity between the new surfaces.
  KorDMFuncQuickSurfacing(double corner_angle_deg, double turn_angle_deg, double refine_tolerance, int adjust_passes,
                          bool tangent);
  ~KorDMFuncQuickSurfacing() override;
  KorDMFuncQuickSurfacing(const KorDMFuncQuickSurfacing&) = delete;
  KorDMFuncQuickSurfacing& operator=(const KorDMFuncQuickSurfacing&) = delete;

  // ---- parameters
  // Stores the record's values (level and rep_type are clamped in the record
  // itself) and recomputes what the change needs; false only when the
  // surface objects were kept with new geometry, or when refused.
  bool set_parameter(KorDMFuncQuickSurfacingParameter& parameter);
  // Everything but `level`, which stays as it was in the record.
  void get_parameter(KorDMFuncQuickSurfacingParameter& parameter) const;

  // ---- intake and results
  // Takes every non-null entity over and rebuilds the structure and surfaces.
  void set_selected_curves(const KorArray<KorCgEntity*>& entities);
  const KorArray<KorDMObject*>& get_new_surfaces() const;
  // The points of all knots, in the order of the knot list.
  void get_knots(KorArray<Kor3dPoint>& points) const;

  // ---- members (read-only views)
  bool has_parameters() const { return has_parameters_; }
  KorDMObjectSet* object_set() const { return object_set_; }
  int level() const { return level_; }
  double corner_angle() const { return corner_angle_; }
  double turn_angle() const { return turn_angle_; }
  double refine_tolerance() const { return refine_tolerance_; }
  int adjust_passes() const { return adjust_passes_; }
  KorDM::TanInfo tangent_info() const { return tangent_info_; }
  void* aux_pointer() const { return aux_pointer_; }
  KorDMProjBase* proj_base() const { return proj_base_; }
  KorDMTopo* topo() const { return topo_; }
  const KorArray<KorAttrib*>& display_attributes() const { return display_attributes_; }
  const KorArray<KorDiItemKey*>& display_items() const { return display_items_; }
  const LocalData* local_data() const { return data_; }

  // ---- accessors into the current LocalData (valid until the data changes)
  double& gap_tolerance() const { return data_->gap_tolerance; }
  double& smoothing_factor() const { return data_->smoothing_factor; }
  int& order() const { return data_->order; }
  int& segments() const { return data_->segments; }
  int& rep_type() const { return data_->rep_type; }
  bool& relative() const { return data_->relative; }
  int& relative_value() const { return data_->relative_value; }
  double& absolute_value() const { return data_->absolute_value; }
  KorScHashMap<KorDMObject*, Info*>& selected_curves() const { return data_->selected_curves; }
  KorArray<KorDMObject*>& new_surfaces() const { return data_->new_surfaces; }
  KorArray<Knot*>& knots() const { return data_->knots; }
  KorScHashMap<Knot*, KorArray<Connection*>*>& connections() const { return data_->connections; }
  KorArray<Face*>& faces() const { return data_->faces; }

  // ---- steps: quick surfacing is driven through its own operations; these
  // only report and answer true.
  bool init(bool& run_global_modeller, bool& references) override;
  bool doit(bool references) override;
  bool exit() override;

  // ---- undo slots
  bool enable_undo(int code, int range) override;
  bool undo_redo(int code) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;

 protected:
  bool prepare_for_modification(bool keep) override;
  bool reload_current_data() override;

 private:
  template <class Tag>
  friend struct KorDMFuncQuickSurfacingTestAccess;

  // Source name of the function's reports.
  static constexpr const char* kAssertSource = "kordmfuncquicksurfacing";

  // Updates the five display items.
  void draw() override;

  // ---- intake and pipeline
  void compute_structure();
  void clear_structure();
  void convert_objects();
  void compute_parameters(const KorArray<Kor3dPoint>& points, KorArray<double>& pars) const;

  // ---- knots
  void compute_hulls();
  bool compare_hulls(KorDMObject* a, KorDMObject* b);
  void compute_all_knots(bool remove_simple);
  void compute_knots(KorDMObject* a, KorDMObject* b);
  Knot* find_knot(KorDMObject* curve, const Kor3dPoint& p);
  void update_point(Knot* knot);
  KorDMPar* create_average_parameter(KorDMObject* curve, KorScHashMap<KorDMObject*, KorDMPar*>* pars);
  KorDMPar* find_parameter(Knot* knot, KorDMObject* curve);
  void repair_knots();
  void simplify_knots();
  void remove_simple_knots();
  void sort_knots(KorDMObject* curve);
  void check_for_inner_knot(Knot* knot);

  // ---- connections
  void compute_connections();
  Connection* compute_single_connection(Knot* a, Knot* b, KorDMObject* curve);
  void find_next_non_inner_knot(Knot* knot, Knot*& next, KorArray<Knot*>& chain, KorDMObject*& curve);
  void add_points_to_connection(Connection* c, Knot* a, Knot* b);
  void add_point_to_connection(Connection* c, const Kor3dPoint& p);
  void compute_polygon_tangent1(const KorCgPolygon* polygon, int index, double fraction, Kor3dDirection& dir);
  void compute_polygon_tangent2(const KorCgPolygon* polygon, int index, double fraction, Kor3dDirection& dir);
  bool compute_special_connections();
  void copy_points(const Connection* src, Connection* dst, const Kor3dVector& offset);
  void copy_points(const Connection* src, Connection* dst, const Kor3dVector& offset1, const Kor3dVector& offset2);
  bool align_connection(Connection* c);
  bool find_next_knot(Knot*& knot, int& index);

  // ---- point-set split, refinement and fitting
  void split_point_set(KorArray<Kor3dPoint>& points, KorArray<Kor3dPoint>& tail, double fraction);
  void refine_point_set(KorArray<Kor3dPoint>& points, const KorCgCurve* curve);
  // A new object (no cache; the caller owns it) around a curve fitted to the
  // points at their parameters: a Bezier curve of `order` control points for
  // rep_type 1, else a B-spline on `basis` (made when null: degree order - 1,
  // `segments` uniform spans; the caller owns it). When the fit fails the
  // report is made and `object` comes back null.
  // Without `smooth` the fit takes no smoothing (for lines the function
  // constructs smooth itself). With `own_parameters` a fit that misses the
  // points is made again at the parameters read off the fitted curve.
  void compute_approximating_curve(const KorArray<Kor3dPoint>& points, const KorArray<double>& params, bool reverse,
                                   KorDMObject*& object, KorSbBSpline*& basis, bool smooth = true,
                                   bool own_parameters = false);
  // The same fit with the smoothing weight given.
  void fit_approximating_curve(const KorArray<Kor3dPoint>& points, const KorArray<double>& params, bool reverse,
                               KorDMObject*& object, KorSbBSpline*& basis, double weight, bool own_parameters = false);
  // The smoothing of every network curve, made once for both faces along
  // it: per connection, how far the curve fitted with the smoothing lies
  // from the one fitted without at each of its points. The weight is halved
  // until the smoothed curve passes within `limit` of every point (or within
  // the distance of the unsmoothed fit, where that is larger), so that the
  // boundary stays on its curve; empty without smoothing.
  void compute_network_shifts(NetworkShifts& shifts, double limit);
  // A polyline of the face moved by the shifts of its connections: with
  // `whole` every point by the shift of the connection point it lies on
  // (interpolated between two), else only a first point that lies on a
  // connection, the shift fading along the line to nothing at its end.
  static KorArray<Kor3dPoint> shifted_points(const Face& face, const KorArray<Kor3dPoint>& points,
                                             const NetworkShifts& shifts, bool whole);

  // ---- normals and faces
  void compute_normals();
  void compute_faces();
  void compute_face(Knot* knot, int link);
  void compute_special_face();
  void create_single_face(const KorArray<Knot*>& knots);

  // ---- surfaces of a face
  void compute_surfaces(bool full);
  // Fills `planes` for every face and gives the faces of three, five and more
  // sides inner lines that leave each side and reach the centre in those
  // planes; false (planes empty) where the faces are not built that way.
  // With shifts, the boundary pieces are taken displaced by them.
  bool compute_tangent_planes(TangentPlanes& planes, const NetworkShifts* shifts = nullptr);
  // With planes, every surface's rows next to its edges are set so that its
  // normals along each edge follow the planes there.
  // With shifts, the pieces of the network are fitted displaced by them and
  // without smoothing of their own (inner lines start where their side's
  // displaced piece does).
  void compute_surface(Face* face, bool full, const TangentPlanes* planes = nullptr,
                       const NetworkShifts* shifts = nullptr);
  // Sets the rows of the object's net next to its four edges (the polylines
  // of its boundaries in surface order v = 0, u = 1, v = 1, u = 0) so that
  // the normals along every edge follow the planes there; the edges stay.
  void impose_tangent_planes(KorDMObject* object, const KorArray<Kor3dPoint>* const boundaries[4],
                             const TangentPlanes& planes);
  // The largest angle between the normals of neighbouring surfaces of one
  // face along its inner lines and the largest distance between them.
  void largest_inner_deviation(double& angle, double& gap);
  void compute_object(KorDMObject* object, const KorArray<Kor3dPoint>& p1, const KorArray<double>& t1,
                      const KorArray<Kor3dPoint>& p2, const KorArray<double>& t2, const KorArray<Kor3dPoint>& p3,
                      const KorArray<double>& t3, const KorArray<Kor3dPoint>& p4, const KorArray<double>& t4,
                      const KorArray<bool>& reversed, const KorArray<bool>* unsmoothed = nullptr,
                      const KorArray<bool>* own_parameters = nullptr);
  // A surface of one span has its edges on the network on the fits of its
  // pieces, and nothing else to bend along them: those fits are made at the
  // curves' own parameters (the continuity connections follow where the
  // pieces' points fall along the edges). Surfaces of several spans, and the
  // faces of two sides (whose middle surfaces meet around inner points),
  // keep the chord lengths.
  bool fits_at_own_parameters(const Face* face) const {
    return face && face->sides.size() >= 3 && (rep_type() == 1 || segments() <= 1);
  }

  // ---- continuity across faces
  void compute_topo_info(Face* face, Connection* c, KorArray<KorDMObject*>& objects, KorArray<KorUVPar>& uvs,
                         KorArray<double>& ends);
  void set_single_topology(Connection* c);
  void set_topology();
  // The connection lists of the map in the creation order of their knots:
  // the map's own order follows addresses, which differ from run to run, and
  // the order of the continuity connections (and of ties between equal
  // priorities) decides the readjustment's result.
  KorArray<KorArray<Connection*>*> ordered_connections() const;
  // The largest angle between the normals of the two faces along their shared
  // connections and the largest distance between their points (sampled on
  // every common piece): at corresponding parameters of the two edges, or
  // with `nearest` at the nearest point of the second face's edge (the two
  // faces' edges need not run alike along the curve: a four-sided face's
  // side is fitted at its own parameters, the halves of another face's side
  // at their chord lengths).
  void largest_join_deviation(double& angle, double& gap, bool nearest = false);
  // The fraction s along the piece of a surface's edge from unit-square point
  // `from` to `to` whose point lies nearest to p, searched from `guess`
  // inside [0, 1].
  static double edge_foot(const KorCgSurface& surface, const KorUVPar& from, const KorUVPar& to, const Kor3dPoint& p,
                          double guess);
  // Records where along the first `n_edges` edges of a surface (in the
  // order of its boundaries) the points of the pieces fitted there lie: the
  // surface's edges follow the pieces' own parameters, the connections'
  // positions along the faces' sides are chord lengths.
  void record_edge_fractions(const KorDMObject* object, const KorArray<Kor3dPoint>* const boundaries[4],
                             const KorArray<double>* const pars[4], int n_edges);
  // Moves the uv points of pieces (two per object, on its edges) from the
  // chord-length positions of the faces' sides to the surfaces' own
  // parameters there (nothing for surfaces without a record).
  void follow_edge_fractions(const KorArray<KorDMObject*>& objects, KorArray<KorUVPar>& uvs) const;
  // Merges the pieces of one connection on its two faces (as compute_topo_info
  // gives them) into common pieces: both sets of lists are rewritten so that
  // piece k of the one lies against piece k of the other.
  static void merge_topo_info(KorArray<KorDMObject*>& objects_a, KorArray<KorUVPar>& uvs_a, KorArray<double>& ends_a,
                              KorArray<KorDMObject*>& objects_b, KorArray<KorUVPar>& uvs_b, KorArray<double>& ends_b);

  // ---- shared helpers of the sources
  // A new knot with the next creation number.
  Knot* new_knot();
  // Deletes every connection and connection list of the map and clears it.
  static void delete_connections(KorScHashMap<Knot*, KorArray<Connection*>*>& connections);
  // Deletes every face and empties the list.
  static void delete_faces(KorArray<Face*>& faces);
  // Deletes every knot and empties the list.
  static void delete_knots(KorArray<Knot*>& knots);

  bool has_parameters_ = false;
  KorDMObjectSet* object_set_ = nullptr;  // not owned
  int level_ = 1;
  double corner_angle_;  // radians
  double turn_angle_;    // radians
  double refine_tolerance_;
  int adjust_passes_;
  KorDM::TanInfo tangent_info_;
  void* aux_pointer_ = nullptr;  // never dereferenced
  KorDMApprox approx_;
  KorDMProjBase* proj_base_ = nullptr;       // not owned
  KorDMTopo* topo_ = nullptr;                // not owned
  KorArray<KorAttrib*> display_attributes_;  // owned, five slots
  KorArray<KorDiItemKey*> display_items_;    // five slots
  LocalData* data_;
  KorDMDataSet data_set_;
  long next_knot_serial_ = 0;
  // Per surface whose pieces of the network are fitted at their own
  // parameters, per such edge: the chord-length positions of the piece's
  // points and the fractions along the surface's edge where they lie; made
  // anew by every surface computation.
  struct EdgeFractions {
    KorArray<double> chord[4];
    KorArray<double> along[4];
  };
  std::map<const KorDMObject*, EdgeFractions> edge_fractions_;
};
