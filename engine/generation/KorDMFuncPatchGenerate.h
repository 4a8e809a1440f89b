// KorDMFuncPatchGenerate: the modelling function that makes new patches
// (function id 3 of the session's factory), in one of two modes:
//   1 four-corner patch: from two points (a diagonal) and two directions, or
//     from three or four points around the patch, the four corners of a
//     bilinear patch, which the generation function (KorDMFuncGenerate)
//     turns into the representation and order asked for;
//   2 face generation: a picked surface or face trimmed by boundary curves;
//     the faces the trim keeps (the region of the picked parameter) are the
//     new patches.
// The order, the representation, the corners and the new patches are
// undoable (LocalData versions). KorDMFuncPatchGenerateParameter is its
// persistent parameter record.
//
// Use: set_parameter with a record naming the set and the mode, then
// set_points (mode 1) or set_face_generation (mode 2, once per function);
// read the result with get_new_surfaces. In mode 1 the static steps report
// the new patches to the modifier.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDMFunc.h"
#include "KorUVPar.h"

class KorBrFace;
class KorDMObject;
class KorDMObjectSet;

class BLX_BASICS_API KorDMFuncPatchGenerateParameter : public KorDMFuncParameter {
 public:
  // No set; object type 0, order 4, mode 1, Bezier, absolute tolerance 0.5,
  // relative tolerance off with value 1.
  KorDMFuncPatchGenerateParameter() = default;
  KorDMFuncPatchGenerateParameter(const KorDMFuncPatchGenerateParameter& other) = default;
  KorDMFuncPatchGenerateParameter& operator=(const KorDMFuncPatchGenerateParameter& other) = default;
  ~KorDMFuncPatchGenerateParameter() override = default;

  KorDMFuncPatchGenerateParameter* clone() const override { return new KorDMFuncPatchGenerateParameter(*this); }
  // Reads the second pair: ints object type, order, mode, rep type, relative
  // flag (any non-zero is on), relative tolerance; the first double is the
  // tolerance. Fewer than six ints, no double or a tolerance that is not
  // finite: report, false, the record unchanged.
  bool set_data(const KorArray<int>& ints1, const KorArray<double>& doubles1, const KorArray<int>& ints2,
                const KorArray<double>& doubles2) override;
  // Empties the four arrays and writes the second pair as set_data reads it.
  bool get_data(KorArray<int>& ints1, KorArray<double>& doubles1, KorArray<int>& ints2,
                KorArray<double>& doubles2) const override;
  int get_current_version() const override { return 1; }
  int get_current_subversion() const override { return 0; }

  KorDMObjectSet* object_set = nullptr;  // not owned
  // The type under which the set is attached to the function's modifier
  // (filled by get_parameter; set_parameter does not read it).
  int object_type = 0;
  int order = 4;                        // 2..16
  int mode = 1;                         // 1 four-corner patch, 2 face generation
  int rep_type = 1;                     // 1 Bezier, 2 B-spline, 3 polygon or mesh
  bool use_relative_tolerance = false;  // meshes follow the relative tolerance
  int relative_tolerance = 1;
  double tolerance = 0.5;  // absolute mesh tolerance
};

class BLX_BASICS_API KorDMFuncPatchGenerate : public KorDMFunc {
 public:
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMFuncPatchGenerate* owner_function) : owner(owner_function) {}
    LocalData(const LocalData&) = delete;
    LocalData& operator=(const LocalData&) = delete;
    // Nothing is released: the patches belong to their sets.
    void clear() override {}
    // With contents: order, rep type, corners and the same patch objects.
    LocalData* clone(bool copy_contents) const override;

    int order = 0;
    int rep_type = 0;
    KorArray<Kor3dPoint> points;  // the corners C0, C1, C2, C3 (mode 1)
    KorArray<KorDMObject*> new_patches;
    KorDMFuncPatchGenerate* owner;
  };

  KorDMFuncPatchGenerate();
  KorDMFuncPatchGenerate(const KorDMFuncPatchGenerate&) = delete;
  KorDMFuncPatchGenerate& operator=(const KorDMFuncPatchGenerate&) = delete;
  // Deletes the face copy; the set and the new patches are not touched.
  ~KorDMFuncPatchGenerate() override;

  // Clamps the record (rep type 1..3, order 2..16, mode 1..2; the caller sees
  // the clamped values) and stores it. False without a set or with a
  // tolerance that is not finite (nothing stored), and on a later call that
  // names another set or mode (nothing stored). True on a later call that
  // changed the order, the representation or a tolerance setting. Nothing is
  // regenerated: the caller repeats set_points or set_face_generation.
  bool set_parameter(KorDMFuncPatchGenerateParameter& parameter);
  void get_parameter(KorDMFuncPatchGenerateParameter& parameter) const;

  // Mode 1: the corners from the points and the patch made from them (see
  // above). Two points: the diagonal C0-C3, C1 and C2 along dir1 and dir2
  // from C0, both lifted by half the diagonal's rise along dir1 x dir2.
  // Three points: C0, C1, C3 and the fourth corner of the parallelogram.
  // Four points: C0, C1, C3, C2 (around the patch). Refused (false, the
  // corners kept): another mode, a point count other than 2..4, points or
  // directions that are not finite, parallel directions with two points,
  // corners that span no area. True once the corners are set, also when the
  // generation fails.
  bool set_points(const KorArray<Kor3dPoint>& points, const Kor3dDirection& dir1, const Kor3dDirection& dir2);
  // Mode 2, once: the object's face (or its surface as a face) trimmed by the
  // curves of the boundary objects, projected along the direction when it is
  // longer than sqrt(0.5), else by closest points; the region holding `par`
  // stays. Refused (false): another mode, a second call, an object that is
  // neither surface nor face, a parameter that is not finite.
  bool set_face_generation(KorDMObject* object, KorUVPar par, const KorArray<KorDMObject*>& boundary,
                           const Kor3dDirection& direction);
  // The new patches; with `store` (and parameters set) they are stored in
  // the database of the session the set belongs to.
  const KorArray<KorDMObject*>& get_new_surfaces(bool store);

  int order() const;
  int rep_type() const;
  const KorArray<Kor3dPoint>& points() const;
  const KorArray<KorDMObject*>& new_patches() const;
  int mode() const { return mode_; }
  bool has_parameters() const { return has_parameters_; }
  const KorBrFace* face() const { return face_; }
  const KorUVPar& face_par() const { return face_par_; }
  const KorArray<KorDMObject*>& boundary_objects() const { return boundary_objects_; }

  // Static steps (mode 1): init marks the new patches modified and answers
  // whether there are any; `references` tells whether the set is attached
  // to the modifier as references (2). doit and exit answer whether mode 1
  // has new patches.
  bool init(bool& run_global_modeller, bool& references) override;
  bool doit(bool references) override;
  bool exit() override;

  // ---- undo slots
  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;

 protected:
  bool prepare_for_modification(bool keep_contents) override;
  bool reload_current_data() override;

 private:
  void generate_patch();
  bool generate_face(const Kor3dDirection& direction);
  void initialize();
  // Takes the patches out of the set (not deleted).
  void remove_new_patches_from_set();

  bool has_parameters_ = false;
  KorDMObjectSet* object_set_ = nullptr;  // not owned
  int mode_ = 0;
  bool use_relative_tolerance_ = false;
  int relative_tolerance_ = 1;
  double tolerance_ = 0.5;
  KorBrFace* face_ = nullptr;  // owned
  KorUVPar face_par_;
  KorArray<KorDMObject*> boundary_objects_;  // not owned
  LocalData* data_;
  KorDMDataSet data_set_;
};
