// KorDMFuncScan: the dynamic function that draws a scan mesh locally towards
// a patch fitted to it. Each drag step selects the circle of scan vertices
// under the pick line (the function's own projection base), fits a patch of
// the set order over them, projects the patch onto the scan and pulls the
// scan's vertices towards the patch along the patch's centre normal with a
// weight falling smoothly from 1 on the pick line to 0 at the radius; no
// vertex moves farther than the maximum offset in one step.
#pragma once

#include <optional>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDMFunc.h"

class KorAttrib;
class KorDMObject;
class KorDMProjBase;
class KorDiItemKey;

class BLX_BASICS_API KorDMFuncScan : public KorDMFunc {
 public:
  KorDMFuncScan();
  ~KorDMFuncScan() override;
  // Owns a projection base, a patch and display items: no copies.
  KorDMFuncScan(const KorDMFuncScan&) = delete;
  KorDMFuncScan& operator=(const KorDMFuncScan&) = delete;

  // The scan mesh (not owned), the largest move of a vertex in one step, the
  // radius of the selection and of the pull, and the patch order (2 up to the
  // kernel's highest degree + 1). Anything else is reported and leaves the
  // function unset (idle, no scan object). Forgets the pick line.
  void set_scan_dynamic_init(KorDMObject* scan, double max_offset, double radius, int order);
  // The pick line of the next step (copied). Reported when the function is
  // not set up; a line that is not finite or has a null vector is reported
  // and not kept.
  void set_scan_dynamic_doit(const Kor3dLine& line);

  // Builds the own projection base over the scan mesh. False without a set-up
  // or modifier; `references` says whether the scan is a reference object of
  // the modifier.
  bool init(bool& run_global_modeller, bool& references) override;
  // One drag step (see the class comment). True without effect while idle;
  // false after a report without a pick line since the set-up, and false when
  // no patch could be fitted (the vertices then stay).
  bool doit(bool references) override;
  // Clears the display, the scan's view mode and the base; the last patch
  // stays until the next step or the tear-down. True.
  bool exit() override;
  void draw() override;
  void clear_display();
  void delete_object() override;

  int get_dynamic_state() const { return dynamic_state_; }
  int get_order() const { return order_; }
  double get_max_offset() const { return max_offset_; }
  double get_radius() const { return radius_; }
  KorDMObject* get_scan_object() const { return scan_object_; }
  KorDMObject* get_patch_object() const { return patch_object_; }
  KorDMProjBase* get_proj_base() const { return proj_base_; }
  const Kor3dLine* get_pick_line() const { return pick_line_ ? &*pick_line_ : nullptr; }
  // Deviation of the last fitted patch from the selected vertices (-1 when
  // none was fitted).
  double get_patch_deviation() const { return patch_deviation_; }
  // The weight of the pull at the relative distance t (distance / radius):
  // (1 - t)^2 (2t + 1), 0 from t = 1 on.
  static double pull_weight(double t);

 private:
  void clear();
  void delete_patch();

  int order_ = 0;
  double max_offset_ = 0.0;
  double radius_ = 0.0;
  int dynamic_state_ = 0;
  std::optional<Kor3dLine> pick_line_;
  KorDMObject* scan_object_ = nullptr;    // not owned
  KorDMProjBase* proj_base_ = nullptr;    // owned
  KorDMObject* patch_object_ = nullptr;   // owned
  KorArray<KorAttrib*> display_attribs_;  // owned
  KorArray<KorDiItemKey*> display_keys_;
  double patch_deviation_ = -1.0;
};
