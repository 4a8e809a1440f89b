// Projection diagnoses of modelled objects (first cut): the base KorDMProjDiag,
// an undo-versioned engine object that an object creates for itself by kind,
// and its three kinds for curves, surfaces and meshes. Their display items
// are removed with clear_display; the diagnosis values come with the
// projection subsystem.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDMUndoRedo.h"
#include "KorString.h"

class KorDiDraw;
class KorDiItemKey;

class BLX_BASICS_API KorDMProjDiag : public KorDMUndoRedo {
 public:
  enum Kind : int { Curve = 1, Surface = 2, Mesh = 3 };
  ~KorDMProjDiag() override;
  virtual Kind kind() const = 0;
  // Empties the diagnosis values before a new projection.
  virtual void reset() {}

  // Removes every display item of the diagnosis from the view.
  void clear_display(KorDiDraw* view);
  // Shows the diagnosis items (one item per diagnosis in this cut).
  void add_display_item(KorDiItemKey* key) { items_.append(key); }
  int n_display_items() const { return static_cast<int>(items_.size()); }

  // Scratch arrays of the diagnosis drawing, shared by every diagnosis.
  static KorArray<Kor3dPoint> max_grid;
  static KorArray<Kor3dPoint> ptarr;
  static KorArray<Kor3dPoint> tmp_proj_points;
  static KorArray<KorString> strarr;
  static KorArray<double> tmp_dists;

  // Undo slots: the diagnosis follows its object; deletion marks it inactive.
  bool enable_undo(int, int) override { return true; }
  bool undo_redo(int) override { return false; }
  bool prepare_for_modification(bool) override { return true; }
  void delete_object() override { valid_ = false; }
  bool is_physically_deletable() const override { return !valid_; }
  bool is_valid() const override { return valid_; }

 protected:
  KorDMProjDiag() = default;

 private:
  KorArray<KorDiItemKey*> items_;
  bool valid_ = true;
};

class BLX_BASICS_API KorDMCurveProjDiag : public KorDMProjDiag {
 public:
  KorDMCurveProjDiag() = default;
  Kind kind() const override { return Curve; }
  void reset() override {
    gap.clear();
    overlap.clear();
    nor_dis.clear();
  }
  // Transitions between the projected strings of the curve: both ends of
  // every gap and of every overlap, and the points where the reference
  // normal jumps.
  KorArray<Kor3dPoint> gap;
  KorArray<Kor3dPoint> overlap;
  KorArray<Kor3dPoint> nor_dis;
};

class BLX_BASICS_API KorDMSurfaceProjDiag : public KorDMProjDiag {
 public:
  KorDMSurfaceProjDiag() = default;
  Kind kind() const override { return Surface; }
};

class BLX_BASICS_API KorDMMeshProjDiag : public KorDMProjDiag {
 public:
  KorDMMeshProjDiag() = default;
  Kind kind() const override { return Mesh; }
};
