// The modelling-geometry layer of a modelled object: its property (KorDMProperty
// and the symmetric one), parameters on its entity (KorDMPar), key points
// (KorDMKP), the coordinate-system entity, the discretisation, the mesh info
// of a mesh object, and KorDMGeometry, which holds the entity in versioned data.
//
// KorDMGeometry versions (KorDMGeometry_Data, through KorDMDataSet) with the
// rules of every engine data set; it versions only while its cache is in
// prepare-for-modification mode. A version holds two entity slots: slot 0 the
// working entity and slot 1 the stored ("modified") entity, one object until
// set_geometry installs another. Versions share an entity through a counted
// holder; the holder deletes the entity with the last version that uses it,
// except for a half-edge object, whose curve belongs to its face's B-rep.
#pragma once

#include <cstddef>
#include <memory>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorCMCache.h"
#include "KorCgEntity.h"
#include "KorDM.h"
#include "KorDMUndoRedo.h"
#include "KorModellingExport.h"
#include "KorString.h"
#include "KorUVPar.h"

class KorCgCurve;
class KorCgSurface;
class KorJournal;
class KorSbQrtBSpline;
class KorScEdge;
class KorScFace;
class KorScVertex;

// ---- property ------------------------------------------------------------------

// Property of a modelled object. Types: 0 none, 1 fixed, 2 free, 3 symmetric
// (KorDMPropertySymmetric); other values are stored as 0.
class KOR_MODELLING_API KorDMProperty {
 public:
  // The property type as stored and compared (0 to 3).
  using Type = int;
  explicit KorDMProperty(int type = 0) : type_(type >= 0 && type <= 3 ? type : 0) {}
  virtual ~KorDMProperty() = default;
  virtual KorDMProperty* clone() const { return new KorDMProperty(*this); }
  int get_type() const { return type_; }

 protected:
  KorDMProperty(const KorDMProperty&) = default;

 private:
  int type_;
};

// Symmetry about a plane (point, unit normal): type 3.
class KOR_MODELLING_API KorDMPropertySymmetric : public KorDMProperty {
 public:
  // A normal that is zero or not finite gives the plane z = 0 through the
  // point (is_valid() false).
  KorDMPropertySymmetric(const Kor3dPoint& point, const Kor3dVector& normal);
  KorDMPropertySymmetric* clone() const override { return new KorDMPropertySymmetric(*this); }
  bool is_valid() const { return valid_; }
  const Kor3dPoint& get_point() const { return point_; }
  const Kor3dVector& get_normal() const { return normal_; }
  // Mirror image of a point, and its foot on the plane.
  Kor3dPoint get_image(const Kor3dPoint& p) const;
  Kor3dPoint get_plane_image(const Kor3dPoint& p) const;

 private:
  Kor3dPoint point_;
  Kor3dVector normal_;
  bool valid_;
};

// ---- parameters on an entity ------------------------------------------------------

class KOR_MODELLING_API KorDMPar {
 public:
  enum Kind : int { Curve = 1, Polygon = 2, Surface = 3, Mesh = 4 };
  virtual ~KorDMPar() = default;
  virtual Kind kind() const = 0;
  virtual KorDMPar* clone() const = 0;
  // The entity's point at the parameter; false for an entity of another kind.
  virtual bool evaluate(const KorCgEntity& entity, Kor3dPoint& point) const = 0;
  // The directions at the parameter (null outputs skipped): the unit normal
  // of a surface, face or mesh element, and the tangent: a curve's first
  // derivative, a polygon's segment from the point to the next (the last
  // segment at the last point), a surface's derivative along u, a mesh edge's
  // end minus start, a mesh face's second vertex minus its first, a mesh
  // vertex's first adjacent edge leading away from it. A mesh element's
  // normal is the unit area vector of the face, or of the sum of the area
  // vectors of the faces around the edge or vertex. True when every
  // requested output was written; an output that cannot be given stays
  // untouched (a curve or polygon has no normal).
  virtual bool evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const = 0;
  virtual bool is_equal(const KorDMPar& other) const = 0;
};

class KOR_MODELLING_API KorDMCurvePar : public KorDMPar {
 public:
  explicit KorDMCurvePar(double t = 0.0) : t_(t) {}
  Kind kind() const override { return Curve; }
  KorDMCurvePar* clone() const override { return new KorDMCurvePar(*this); }
  bool evaluate(const KorCgEntity& entity, Kor3dPoint& point) const override;
  bool evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const override;
  bool is_equal(const KorDMPar& other) const override;
  double get_param() const { return t_; }
  void set_param(double t) { t_ = t; }

 private:
  double t_;
};

class KOR_MODELLING_API KorDMPolygonPar : public KorDMPar {
 public:
  // Point index plus a fraction of the segment to the next point (null: 0).
  // A fraction outside [0, 1] is clamped into it; a non-finite one counts 0.
  explicit KorDMPolygonPar(int index = 0, const double* fraction = nullptr);
  Kind kind() const override { return Polygon; }
  KorDMPolygonPar* clone() const override { return new KorDMPolygonPar(*this); }
  // The point at index + fraction (the last point for a fraction at its end).
  bool evaluate(const KorCgEntity& entity, Kor3dPoint& point) const override;
  bool evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const override;
  bool is_equal(const KorDMPar& other) const override;
  int get_index() const { return index_; }
  double get_fraction() const { return fraction_; }
  // The polygon parameter index + fraction.
  double get_param() const { return index_ + fraction_; }

 private:
  int index_;
  double fraction_ = 0.0;
};

class KOR_MODELLING_API KorDMSurfacePar : public KorDMPar {
 public:
  explicit KorDMSurfacePar(const KorUVPar& uv = KorUVPar()) : uv_(uv) {}
  Kind kind() const override { return Surface; }
  KorDMSurfacePar* clone() const override { return new KorDMSurfacePar(*this); }
  bool evaluate(const KorCgEntity& entity, Kor3dPoint& point) const override;
  bool evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const override;
  bool is_equal(const KorDMPar& other) const override;
  const KorUVPar& get_uv() const { return uv_; }
  // Position, unit normal and the nine partials Xu, Xv, Xuu, Xuv, Xvv, Xuuu,
  // Xuuv, Xuvv, Xvvv of a surface or face at the parameter (null outputs
  // skipped). False, outputs untouched, for another entity or a non-finite
  // parameter; where the normal vanishes the normal output stays untouched
  // and the answer is false, the other outputs written.
  bool srf_evaluate(const KorCgEntity& entity, Kor3dPoint* point, Kor3dVector* normal, Kor3dVector* xu, Kor3dVector* xv,
                    Kor3dVector* xuu = nullptr, Kor3dVector* xuv = nullptr, Kor3dVector* xvv = nullptr,
                    Kor3dVector* xuuu = nullptr, Kor3dVector* xuuv = nullptr, Kor3dVector* xuvv = nullptr,
                    Kor3dVector* xvvv = nullptr) const;

 private:
  KorUVPar uv_;
};

// A place on a mesh (elements not owned): a vertex (no weights), or a point
// of an edge or a face given by one weight per end vertex of the edge,
// respectively per vertex of the face in face order. Evaluates to the vertex's
// position, or to the weighted sum of the element's vertex positions, on the
// mesh that holds the element.
class KOR_MODELLING_API KorDMMeshPar : public KorDMPar {
 public:
  explicit KorDMMeshPar(KorScVertex* vertex = nullptr) : vertex_(vertex) {}
  KorDMMeshPar(KorScEdge* edge, double start_weight, double end_weight);
  // One weight per face vertex: missing weights count 0, surplus ones are dropped.
  KorDMMeshPar(KorScFace* face, const KorArray<double>& weights);
  Kind kind() const override { return Mesh; }
  KorDMMeshPar* clone() const override { return new KorDMMeshPar(*this); }
  bool evaluate(const KorCgEntity& entity, Kor3dPoint& point) const override;
  bool evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const override;
  bool is_equal(const KorDMPar& other) const override;
  // The vertex; on an edge or a face the vertex of largest weight (the first
  // of equal ones).
  KorScVertex* get_vertex() const { return vertex_; }
  KorScEdge* get_edge() const { return edge_; }
  KorScFace* get_face() const { return face_; }
  const KorArray<double>& get_weights() const { return weights_; }
  std::size_t n_weights() const { return weights_.size(); }

 private:
  KorScVertex* vertex_;
  KorScEdge* edge_ = nullptr;
  KorScFace* face_ = nullptr;
  KorArray<double> weights_;
};

// ---- key points -----------------------------------------------------------------

// A key point: a control point of a curve (index; of a surface curve its uv
// control point as (u, v, 0)), a point of a polygon
// (index), a control point of a surface (u index, v index) or a vertex of a
// mesh (vertex number). geometry() reads it from an entity, set_geometry()
// writes it; an entity of another kind or an index beyond it gives the
// origin respectively false.
class KOR_MODELLING_API KorDMKP {
 public:
  enum Kind : int { Curve = 1, Polygon = 2, Surface = 3, Mesh = 4 };
  virtual ~KorDMKP() = default;
  virtual Kind kind() const = 0;
  virtual KorDMKP* clone() const = 0;
  virtual Kor3dPoint geometry(const KorCgEntity& entity) const = 0;
  virtual bool set_geometry(KorCgEntity& entity, const Kor3dPoint& point) const = 0;
  // A new parameter of the key point on `entity` (the caller owns it); null
  // for an entity of another kind or an index beyond it. A control point's
  // parameter is its Greville abscissa (the mean of the `degree` knots after
  // the first knot of its basis function), per direction on a surface or
  // face; a polygon point's is its index.
  virtual KorDMPar* parameter(const KorCgEntity& entity) const = 0;
  // Same kind and same indices.
  bool is_equal(const KorDMKP& other) const {
    return kind() == other.kind() && index_ == other.index_ && index2_ == other.index2_;
  }
  int get_index() const { return index_; }
  int get_index2() const { return index2_; }

 protected:
  KorDMKP(int index, int index2) : index_(index), index2_(index2) {}

 private:
  int index_;
  int index2_;
};

class KOR_MODELLING_API KorDMCurveKP : public KorDMKP {
 public:
  explicit KorDMCurveKP(int index) : KorDMKP(index, 0) {}
  Kind kind() const override { return Curve; }
  KorDMCurveKP* clone() const override { return new KorDMCurveKP(*this); }
  Kor3dPoint geometry(const KorCgEntity& entity) const override;
  bool set_geometry(KorCgEntity& entity, const Kor3dPoint& point) const override;
  KorDMPar* parameter(const KorCgEntity& entity) const override;
};

class KOR_MODELLING_API KorDMPolygonKP : public KorDMKP {
 public:
  explicit KorDMPolygonKP(int index) : KorDMKP(index, 0) {}
  Kind kind() const override { return Polygon; }
  KorDMPolygonKP* clone() const override { return new KorDMPolygonKP(*this); }
  Kor3dPoint geometry(const KorCgEntity& entity) const override;
  bool set_geometry(KorCgEntity& entity, const Kor3dPoint& point) const override;
  KorDMPar* parameter(const KorCgEntity& entity) const override;
};

class KOR_MODELLING_API KorDMSurfaceKP : public KorDMKP {
 public:
  KorDMSurfaceKP(int i, int j) : KorDMKP(i, j) {}
  Kind kind() const override { return Surface; }
  KorDMSurfaceKP* clone() const override { return new KorDMSurfaceKP(*this); }
  Kor3dPoint geometry(const KorCgEntity& entity) const override;
  bool set_geometry(KorCgEntity& entity, const Kor3dPoint& point) const override;
  KorDMPar* parameter(const KorCgEntity& entity) const override;
};

// A mesh key point names its vertex by number (the mesh's vertex order), so
// that it reads the same vertex on a copy of the mesh. Made from a vertex it
// also keeps the vertex: on the vertex's own mesh it is read and written
// directly, on any other mesh by number.
class KOR_MODELLING_API KorDMMeshKP : public KorDMKP {
 public:
  explicit KorDMMeshKP(int vertex) : KorDMKP(vertex, 0) {}
  // The vertex with its number in its mesh (-1 for null or a free vertex);
  // finding the number walks the mesh's vertices.
  explicit KorDMMeshKP(KorScVertex* vertex);
  // The vertex with its number known to the caller (it must be the vertex's
  // position in its mesh's vertex order).
  KorDMMeshKP(KorScVertex* vertex, int number) : KorDMKP(number, 0), vertex_(vertex) {}
  Kind kind() const override { return Mesh; }
  KorDMMeshKP* clone() const override { return new KorDMMeshKP(*this); }
  Kor3dPoint geometry(const KorCgEntity& entity) const override;
  bool set_geometry(KorCgEntity& entity, const Kor3dPoint& point) const override;
  // The key point's vertex on `entity` (null for another kind of entity or a
  // number beyond its vertices).
  KorScVertex* vertex_on(const KorCgEntity& entity) const;
  // A new parameter at the key point's vertex on `entity` (the caller owns
  // it); null when the entity has no such vertex.
  KorDMMeshPar* parameter(const KorCgEntity& entity) const override;
  // The vertex the key point was made from (null when made from a number).
  KorScVertex* get_vertex() const { return vertex_; }

 private:
  KorScVertex* vertex_ = nullptr;
};

// ---- coordinate-system entity -------------------------------------------------------

// A coordinate system as a kernel entity, so that it can be a modelled object.
// Valid when origin and axes are finite and the axes span space (|det| above
// 1e-12 of the product of their lengths).
class KOR_MODELLING_API KorDMCoordSys : public KorCgEntity {
  KOR_DECLARE_TYPE(KorDMCoordSys, KorCgEntity)
 public:
  KorDMCoordSys() = default;
  explicit KorDMCoordSys(const Kor3dCoordSys& frame) : frame_(frame) {}
  KorDMCoordSys* clone() const override { return new KorDMCoordSys(*this); }
  const Kor3dCoordSys& get_coord_sys() const { return frame_; }
  void set_coord_sys(const Kor3dCoordSys& frame) { frame_ = frame; }
  bool is_valid() const override;
  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& transformation) override;

 private:
  Kor3dCoordSys frame_;
};

// ---- discretisation -------------------------------------------------------------------

// Sample points of an entity with their parameters, one KorDMPar per point
// (owned). Curves: parameters rising from start to end over the whole range
// (16 * level + 1 points; a polygon: its points); surfaces and faces: a grid of
// (8 * level + 1)^2 points, u running fastest; a mesh: its vertices in the
// mesh's vertex order (KorDMMeshPar); a coordinate system: its origin.
// The points are writable (callers move them and write them back).
// The integer and real arrays describe the samples: surfaces and faces
// {nu, nv} and the nu u values followed by the nv v values (point i + nu * j
// lies at (u_i, v_j)); curves {n} and the n parameters; polygons {n} and the
// point indices; meshes {n} and no reals; a coordinate system {1}, {0}.
// The fitting layout beside them (get_parameters, row_offsets): a curve's
// parameter list holds its parameter per point (a polygon's point index);
// a surface or face is read as rows of constant v (row j: the points
// k * j .. k * j + k - 1 for k points per row): the row offsets, one per row
// and one past the last, count coordinates (three per point, so the first
// two differ by 3 k), and the parameter list holds first one row parameter
// (v) per row, then row after row one in-row parameter (u) per point, so it
// has rows * (k + 1) entries. Other entities have neither list.
class KOR_MODELLING_API KorDMDiscretization {
 public:
  KorDMDiscretization() = default;
  ~KorDMDiscretization();
  KorDMDiscretization(const KorDMDiscretization&) = delete;
  KorDMDiscretization& operator=(const KorDMDiscretization&) = delete;
  std::size_t n_points() const { return points_.size(); }
  KorArray<Kor3dPoint>& points() { return points_; }
  const KorArray<Kor3dPoint>& points() const { return points_; }
  const KorDMPar* par(std::size_t i) const { return i < pars_.size() ? pars_[i] : nullptr; }
  // The curve parameter of point i (0 for other kinds).
  double param(std::size_t i) const;
  int level() const { return level_; }
  const KorArray<int>& ints() const { return ints_; }
  const KorArray<double>& reals() const { return reals_; }
  // The writable sample points under the name the projection uses.
  KorArray<Kor3dPoint>& get_new_points() { return points_; }
  // The fitting layout (see above); the parameters are writable so that a
  // fitting caller may normalise them in place.
  const KorArray<std::size_t>& row_offsets() const { return row_offsets_; }
  const KorArray<double>& parameters() const { return parameters_; }
  KorArray<double>& get_parameters() { return parameters_; }

 private:
  friend class KorDMGeometry;
  KorArray<std::size_t> row_offsets_;
  KorArray<double> parameters_;
  KorArray<int> ints_;
  KorArray<double> reals_;
  KorArray<Kor3dPoint> points_;
  KorArray<KorDMPar*> pars_;
  int level_ = 0;
};

// ---- mesh info ------------------------------------------------------------------------

// Data of a mesh object derived from its mesh (KorDMGeometry::generate_mesh_info):
// vertices numbered in the mesh's vertex order (the numbering of KorDMMeshKP),
// each face as a cycle of vertex numbers, each edge with its two vertex
// numbers and whether it lies on the border (exactly one face), and per vertex
// the unit normal: the mean of the adjacent faces' area vectors (Newell), so
// larger faces weigh more; a vertex without face gets the zero vector.
class KOR_MODELLING_API KorDMMeshInfo {
 public:
  std::size_t n_vertices() const { return points_.size(); }
  std::size_t n_faces() const { return face_start_.size() - 1; }
  std::size_t n_edges() const { return edge_vertices_.size() / 2; }
  // Numbers beyond the info answer neutrally: the origin, the zero vector, 0
  // vertices, vertex number -1, not on the border.
  Kor3dPoint point(std::size_t vertex) const;
  Kor3dVector normal(std::size_t vertex) const;
  // Number of vertices of face f, and the number of its i-th vertex.
  std::size_t n_face_vertices(std::size_t face) const;
  int face_vertex(std::size_t face, std::size_t i) const;
  int edge_vertex(std::size_t edge, int end) const;
  bool is_border_edge(std::size_t edge) const;
  std::size_t n_border_edges() const;

 private:
  friend class KorDMGeometry;
  KorArray<Kor3dPoint> points_;
  KorArray<Kor3dVector> normals_;
  KorArray<std::size_t> face_start_{0};
  KorArray<int> face_vertices_;
  KorArray<int> edge_vertices_;
  KorArray<bool> border_;
};

// ---- kind tests of an entity (false for null) ---------------------------------------

KOR_MODELLING_API bool is_curve(const KorCgEntity* entity);  // a curve that is not a polygon
KOR_MODELLING_API bool is_polygon(const KorCgEntity* entity);
KOR_MODELLING_API bool is_gen_curve(const KorCgEntity* entity);  // curve or polygon
KOR_MODELLING_API bool is_surface(const KorCgEntity* entity);
KOR_MODELLING_API bool is_face(const KorCgEntity* entity);
KOR_MODELLING_API bool is_gen_surface(const KorCgEntity* entity);  // surface or face
KOR_MODELLING_API bool is_surface_curve(const KorCgEntity* entity);
KOR_MODELLING_API bool is_mesh(const KorCgEntity* entity);
KOR_MODELLING_API bool is_coord_sys(const KorCgEntity* entity);
// A curve defined by 3D control points (Bezier or spline curve; not a
// surface curve, whose control points lie in uv, nor a polygon).
KOR_MODELLING_API bool is_control_point_curve(const KorCgEntity* entity);

// ---- parameterisations (new bases owned by the caller; null when the entity has none) ----

// The u and v bases of a surface (or a face's surface): a control-point
// surface's own; a plane's linear basis over its range.
KOR_MODELLING_API KorSbQrtBSpline* base_u(const KorCgEntity* surface);
KOR_MODELLING_API KorSbQrtBSpline* base_v(const KorCgEntity* surface);
// The basis of a curve's parameterisation: a control-point curve's own, a
// surface curve's uv curve's, a polygon's linear one over its point
// indices, a line's linear one over its range. The two numbers are
// reserved: pass 0 and 0.
KOR_MODELLING_API KorSbQrtBSpline* base_3d(const KorCgEntity* curve, double reserved1, double reserved2);

// ---- versioned geometry ------------------------------------------------------------------

struct KorDMEntityHolder;

class KOR_MODELLING_API KorDMGeometry_Data : public KorDMData {
 public:
  KorDMGeometry_Data() = default;
  ~KorDMGeometry_Data() override;
  void clear() override;
  KorDMGeometry_Data* clone(bool copy_contents) const override;

  KorCgEntity* get_working_entity() const;
  KorCgEntity* get_stored_entity() const;
  KorDM::ModelMode get_mode() const { return mode_; }
  const KorDMProperty* get_property() const { return property_; }
  // Binds both entity slots of this version to the entity (owned by the
  // version's holder only when `owned`; a half-edge object's curve belongs to
  // its face).
  void bind_entity(KorCgEntity* entity, bool owned);

 private:
  friend class KorDMGeometry;
  std::shared_ptr<KorDMEntityHolder> working_;
  std::shared_ptr<KorDMEntityHolder> stored_;
  KorDM::ModelMode mode_ = 0;
  KorDMProperty* property_ = nullptr;  // owned
};

class KOR_MODELLING_API KorDMGeometry : public virtual KorCMGeneralDataSet {
 public:
  // Result of update_geometry: 0 same class and structure (changed in place),
  // 1 same class, another structure, 2 another class (a new entity), 3 refused
  // (another family, a face or mesh given, a half-edge object, no entity).
  enum UpdateResult : int { SameStructure = 0, StructureChanged = 1, ClassChanged = 2, Refused = 3 };

  // Takes the entity over (clears the caller's pointer); cache may be null.
  KorDMGeometry(KorCgEntity*& entity, KorCMCache* cache);
  ~KorDMGeometry() override;

  KorString get_type_name() const override { return KorString("KorDMGeometry"); }

  // ---- entity
  KorCgEntity* get_working_entity() const;
  KorCgEntity* get_stored_entity() const;
  // Installs another entity in both slots (versioned); takes it over.
  void set_geometry(KorCgEntity*& entity);
  // Drops the entity from the current version (versioned).
  void reset_geometry();
  // Starts the object's modification afresh: what earlier runs derived from or
  // wrote beside the entity (the discretisation, whose sample points a run may
  // have moved, and the mesh info) is dropped, to be built again from the
  // working entity on demand. The entity itself and its versions are not
  // touched.
  void reset_object();
  // Hands the working entity to the caller: no version refers to it any more
  // (versions that held it keep none). Null without an entity.
  virtual KorCgEntity* release_entity();
  // Copy on write of the entity: under the cache the current version gets a
  // real copy of the entity (both slots), the previous version keeps the old
  // one; otherwise the entity is changed in place. False without an entity or
  // for a half-edge object.
  virtual bool prepare_for_geometry_modification();
  // See UpdateResult. A face object given a surface updates its face's
  // surface (0 when the surface's class stays, 2 otherwise).
  virtual UpdateResult update_geometry(const KorCgEntity* entity, bool recompute_diagnosis);

  // ---- mode and property (versioned)
  KorDM::ModelMode get_modeling_mode() const;
  virtual void set_modeling_mode(KorDM::ModelMode mode);
  const KorDMProperty* get_property() const;
  // Takes the property over (clears the caller's pointer); null clears it.
  virtual void set_property(KorDMProperty*& property);

  // ---- half-edge flag: the entity belongs to a face's B-rep, not to the object
  bool is_half_edge() const { return half_edge_; }
  void set_half_edge(bool half_edge);

  // ---- type tests on the working entity
  bool is_curve() const;  // a curve that is not a polygon (surface curves included)
  bool is_polygon() const;
  bool is_gen_curve() const;    // curve or polygon
  bool is_surface() const;      // KorCgSurface
  bool is_face() const;         // KorBrFace
  bool is_gen_surface() const;  // surface or face
  bool is_surface_curve() const;
  bool is_mesh() const;
  bool is_coord_sys() const;
  bool get_coord_sys(Kor3dCoordSys& frame) const;
  // The coordinate system of the working (false) or stored (true) entity;
  // the global frame when that entity is no coordinate system.
  Kor3dCoordSys get_coord_sys(bool stored) const;

  // ---- mesh info of a mesh object (kept until the entity changes; a caller
  // that moves vertices in place builds it again)
  enum MeshInfoResult : int { MeshInfoBuilt = 0, MeshInfoNoMesh = 1, MeshInfoEmpty = 2, MeshInfoDegenerateFace = 3 };
  // Builds the info from the working mesh. Refused, with no info kept: no
  // mesh, a mesh without vertices, a face without area (collapsed).
  MeshInfoResult generate_mesh_info();
  const KorDMMeshInfo* get_mesh_info() const { return mesh_info_; }

  // ---- discretisation (kept until the entity changes or it is deleted)
  const KorDMDiscretization* get_discretization(int level);
  KorDMDiscretization* get_discretization_for_mod(int level);
  void delete_discretization();

  // ---- versions
  void get_all_data(KorArray<KorDMGeometry_Data*>& out) const;
  const KorDMGeometry_Data* current_geometry_data() const;
  KorDMGeometry_Data* current_data_for_mod();
  std::size_t n_geometry_versions() const { return versions_.count(); }

  // ---- undo protocol of the geometry data
  void delete_object(bool keep) override;
  bool is_valid() const override;
  void print_debug(KorJournal& journal, const KorString* type_name) const override;
  bool remove(int high, int low) override;
  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  bool is_physically_deletable() const override;

 protected:
  KorDMGeometry_Data* prepare_geometry(bool keep_contents);

 private:
  KorDMDataSet versions_;
  KorDMDiscretization* discretization_ = nullptr;
  KorDMMeshInfo* mesh_info_ = nullptr;
  // Drops what was derived from the working entity (discretisation, mesh info).
  void drop_entity_caches();
  bool half_edge_ = false;
};
