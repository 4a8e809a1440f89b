// Projection diagnoses of modelled objects: the base KorDMProjDiag, an
// undo-versioned engine object that an object creates for itself by kind, and
// its three kinds for curves, surfaces and scan meshes.
//
// A diagnosis samples its object (the sample parameters live in a shared,
// never changed Info), stores per sample the point, its projection, the
// signed distance and whether a projection was found, and draws them into a
// view: the largest deviation with its label, needles or a coloured
// representation, and on curves the gaps, overlaps and normal jumps between
// projected pieces. The common values and each kind's own values are kept in
// two data sets versioned with the same undo codes.
//
// Diagnoses own their tessellations and display attributes: they are never
// copied.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"
#include "KorRCPtr.h"
#include "KorString.h"

class KorAttrib;
class KorDMObject;
class KorDMPar;
class KorDMProjDiagOptions;
class KorDiDraw;
class KorDiItemKey;
class KorObject;
class KorSbQrtBSpline;
class KorScEdge;
class KorScMesh;
class KorScVertex;

class BLX_BASICS_API KorDMProjDiag : public KorDMUndoRedo {
 public:
  enum Kind : int { Curve = 1, Surface = 2, Mesh = 3 };

  // The sample parameters of one sampling (owned); shared between versions
  // and never changed once filled.
  class BLX_BASICS_API Info : public KorDMRCObj {
   public:
    Info() = default;
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;
    ~Info() override;
    KorArray<KorDMPar*> parameters;
  };

  // The common values of one version.
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMProjDiag* diagnosis) : owner(diagnosis) {}
    LocalData* clone(bool copy_contents) const override;
    void clear() override { par_info.reset(); }

    int discretization = -1;
    double max_error = 0.0;
    KorRCPtr<Info> par_info;
    bool active = true;
    KorArray<Kor3dPoint> orig_points;
    KorArray<Kor3dPoint> proj_points;
    KorArray<double> dists;
    KorArray<bool> projected;
    KorDMProjDiag* owner;
  };

  ~KorDMProjDiag() override;
  KorDMProjDiag(const KorDMProjDiag&) = delete;
  KorDMProjDiag& operator=(const KorDMProjDiag&) = delete;

  virtual Kind kind() const = 0;

  // Samples the object anew when its parameterisation or the density `n`
  // changed (see each kind); the sample arrays then have one entry per
  // parameter.
  virtual void update(KorDMObject* object, int n) = 0;

  bool get_activity() const;
  void set_activity(bool active);
  int get_number_points() const;
  int get_discretization() const;
  // Indexed read-out: out of range a report, then null, the origin, 0 or
  // false.
  KorDMPar* get_parameter(int i) const;
  const Kor3dPoint& get_orig_point(int i) const;
  const Kor3dPoint& get_proj_point(int i) const;
  double get_distance(int i) const;
  bool is_projected(int i) const;
  // Stores the values of sample i (nothing out of range, after a report).
  void set_proj_information(int i, const Kor3dPoint& orig, const Kor3dPoint& proj, double dist, bool projected);
  double get_max_error() const;
  virtual void reset();

  // ---- display
  // Common items, then the kind's own.
  virtual void draw(const KorDMProjDiagOptions& options, KorDiDraw* view, KorDM::ViewLevel level) = 0;
  // Removes the items from the view (without a view the keys are deleted)
  // and frees every attribute; the slot arrays end empty.
  void clear_display(KorDiDraw* view);
  // Item keys and attributes by slot (read-out for callers and tests).
  const KorArray<KorDiItemKey*>& get_item_keys() const { return item_keys_; }
  const KorArray<KorAttrib*>& get_attributes() const { return attributes_; }

  // Scratch of the drawing, shared by every diagnosis.
  static KorArray<Kor3dPoint> max_grid;
  static KorArray<Kor3dPoint> ptarr;
  static KorArray<Kor3dPoint> tmp_proj_points;
  static KorArray<KorString> strarr;
  static KorArray<double> tmp_dists;
  static inline bool visible = false;

  // Label text of a value: `prefix` then the value with four decimals, left
  // aligned in at least four characters, always with a '.' whatever the
  // process locale.
  static KorString format_label(const char* prefix, double value);

  // ---- undo slots: the common data and the kind's data follow the same codes
  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  // Prepares the kind's data only (the common data has its own operation).
  bool prepare_for_modification(bool with_content) override;
  bool reload_current_data() override;
  bool is_valid() const override;
  bool is_physically_deletable() const override;
  void delete_object() override;

 protected:
  KorDMProjDiag();

  // Report positions of the kind's undo slots.
  struct SlotReports {
    int delete_invalid;
    int no_version;
    int reload_no_version;
  };
  virtual KorDMDataSet& kind_versions() = 0;
  const KorDMDataSet& kind_versions() const { return const_cast<KorDMProjDiag*>(this)->kind_versions(); }
  virtual SlotReports slot_reports() const = 0;

  // Prepares the common data (copy on write); true when the version changed.
  bool prepare_common(bool with_content);
  LocalData* common() const { return static_cast<LocalData*>(common_.current()); }
  // A new empty Info replaces the current one (common data prepared first).
  Info* start_sampling(int discretization);
  void resize_samples();

  int& discretization() const { return common()->discretization; }
  double& max_error() const { return common()->max_error; }
  KorRCPtr<Info>& par_info() const { return common()->par_info; }
  bool& active() const { return common()->active; }
  KorArray<Kor3dPoint>& orig_points() const { return common()->orig_points; }
  KorArray<Kor3dPoint>& proj_points() const { return common()->proj_points; }
  KorArray<double>& dists() const { return common()->dists; }
  KorArray<bool>& projected() const { return common()->projected; }

  // Common items (slots 0 to 3); sets `visible`.
  void draw_imp(const KorDMProjDiagOptions& options, KorDiDraw* view, KorDM::ViewLevel level);
  // Sizes both slot arrays to `n` (null entries) when they hold fewer than 5.
  void ensure_slots(std::size_t n);
  // The item into slot `slot`: the attribute made on first show and given its
  // style (a negative value is left as the view made it), then the item
  // created or updated.
  void show_slot(std::size_t slot, KorDiDraw* view, KorObject* item, int colour, int point_size, int line_width);
  void hide_slot(std::size_t slot, KorDiDraw* view);
  // The point pairs as segments, end points and labels ("prefix" and the pair
  // distance at the pair's midpoint) into three consecutive slots.
  void show_pairs(std::size_t slot, bool condition, const KorArray<Kor3dPoint>& pairs, KorDiDraw* view, int colour,
                  const char* prefix);
  // The coloured mesh of `mesh` into `slot`: every vertex given its sample's
  // signed distance, and with `move_vertices` (a tessellation of the
  // diagnosis' own) moved to its sample point. A scan mesh is the object's
  // own: its vertices are never moved.
  void show_colored_mesh(std::size_t slot, KorDiDraw* view, KorScMesh* mesh,
                         const KorScHashMap<KorScVertex*, int>& vertex_map, const KorDMProjDiagOptions& options,
                         bool move_vertices, int no_attribute_report, int no_item_report);
  // Samples every vertex of `mesh` in iteration order: vertex_map filled,
  // a surface parameter (uv) or a mesh parameter (vertex) each, and a fresh
  // value attribute on every vertex.
  void sample_vertices(Info* info, KorScMesh* mesh, KorScHashMap<KorScVertex*, int>& vertex_map, bool surface_uv);

 private:
  KorDMDataSet common_;
  friend class KorDMProjDiagTestAccess;
  KorArray<KorAttrib*> attributes_;
  KorArray<KorDiItemKey*> item_keys_;
};

class BLX_BASICS_API KorDMCurveProjDiag : public KorDMProjDiag {
 public:
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMCurveProjDiag* diagnosis) : owner(diagnosis) {}
    ~LocalData() override;
    LocalData* clone(bool copy_contents) const override;
    void clear() override;

    // Both facing ends of every gap and overlap between projected pieces, and
    // the points where the reference normal jumps.
    KorArray<Kor3dPoint> gap;
    KorArray<Kor3dPoint> overlap;
    KorArray<Kor3dPoint> nor_dis;
    KorSbQrtBSpline* base = nullptr;  // owned: the curve's basis when sampled
    int n_pts = 0;                    // polygon points when sampled
    KorDMCurveProjDiag* owner;
  };

  KorDMCurveProjDiag();
  Kind kind() const override { return Curve; }
  void update(KorDMObject* object, int n) override;
  void reset() override;
  void draw(const KorDMProjDiagOptions& options, KorDiDraw* view, KorDM::ViewLevel level) override;

  void append_to_gap(const Kor3dPoint& point);
  void append_to_overlap(const Kor3dPoint& point);
  void append_to_nor_dis(const Kor3dPoint& point);
  const KorArray<Kor3dPoint>& get_gap() const { return data()->gap; }
  const KorArray<Kor3dPoint>& get_overlap() const { return data()->overlap; }
  const KorArray<Kor3dPoint>& get_nor_dis() const { return data()->nor_dis; }

 protected:
  KorDMDataSet& kind_versions() override { return versions_; }
  SlotReports slot_reports() const override;

 private:
  LocalData* data() const { return static_cast<LocalData*>(versions_.current()); }
  void reset_curve_part();

  KorDMDataSet versions_;
};

class BLX_BASICS_API KorDMSurfaceProjDiag : public KorDMProjDiag {
 public:
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMSurfaceProjDiag* diagnosis) : owner(diagnosis) {}
    ~LocalData() override;
    // Only an empty version: the tessellation has one owner.
    LocalData* clone(bool copy_contents) const override;
    void clear() override;

    KorScMesh* mesh = nullptr;  // owned: the tessellation
    KorArray<KorScEdge*> grid_edges;
    KorScHashMap<KorScVertex*, int> vertex_map;
    KorSbQrtBSpline* base_u = nullptr;  // owned
    KorSbQrtBSpline* base_v = nullptr;  // owned
    KorDM::ModelMode model_mode = 0;
    KorDMSurfaceProjDiag* owner;
  };

  KorDMSurfaceProjDiag();
  Kind kind() const override { return Surface; }
  void update(KorDMObject* object, int n) override;
  void draw(const KorDMProjDiagOptions& options, KorDiDraw* view, KorDM::ViewLevel level) override;

  const KorScMesh* get_mesh() const { return data()->mesh; }
  std::size_t n_grid_edges() const { return data()->grid_edges.size(); }
  KorDM::ModelMode get_model_mode() const { return data()->model_mode; }

 protected:
  KorDMDataSet& kind_versions() override { return versions_; }
  SlotReports slot_reports() const override;

 private:
  LocalData* data() const { return static_cast<LocalData*>(versions_.current()); }

  KorDMDataSet versions_;
};

class BLX_BASICS_API KorDMMeshProjDiag : public KorDMProjDiag {
 public:
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMMeshProjDiag* diagnosis) : owner(diagnosis) {}
    LocalData* clone(bool copy_contents) const override;
    void clear() override { mesh = nullptr; }

    // The object's own scan mesh when sampled (not owned), known by the
    // object, identity and vertex count so that a replaced mesh is never read.
    KorScMesh* mesh = nullptr;
    KorDMObject* object = nullptr;
    int mesh_identity = 0;
    std::size_t n_vertices = 0;
    KorScHashMap<KorScVertex*, int> vertex_map;
    KorDMMeshProjDiag* owner;
  };

  KorDMMeshProjDiag();
  Kind kind() const override { return Mesh; }
  void update(KorDMObject* object, int n) override;
  void draw(const KorDMProjDiagOptions& options, KorDiDraw* view, KorDM::ViewLevel level) override;

  // The sampled scan mesh while it is still the object's mesh, else null.
  const KorScMesh* get_mesh() const { return live_mesh(); }

 protected:
  KorDMDataSet& kind_versions() override { return versions_; }
  SlotReports slot_reports() const override;

 private:
  LocalData* data() const { return static_cast<LocalData*>(versions_.current()); }
  KorScMesh* live_mesh() const;

  KorDMDataSet versions_;
};
