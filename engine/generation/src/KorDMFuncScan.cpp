// KorDMFuncScan: set-up, the own projection base, the drag step (selection,
// patch fit, projection of the patch, weighted pull of the scan vertices),
// the display of the patch and the tear-down.
#include "KorDMFuncScan.h"

#include <algorithm>
#include <cmath>

#include "KorAssert.h"
#include "KorCgEntity.h"
#include "KorDMFuncGenerate.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiagOptions.h"
#include "KorDiDraw.h"
#include "KorSb.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorUVPar.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtScanSetupRefused = 116;
constexpr int kAtScanLineWithoutSetup = 135;
constexpr int kAtScanLineRefused = 137;
constexpr int kAtScanDoitWithoutLine = 150;
constexpr int kAtScanPostProcessFailed = 239;
constexpr int kAtScanNoPatchObject = 246;
constexpr int kAtScanDisplayMismatch = 363;
constexpr int kAtScanDisplayRemove = 368;
constexpr int kAtScanDisplayAdd = 441;
constexpr int kAtScanDisplayUpdate = 444;
constexpr int kAtScanDisplayRemovePatch = 449;

constexpr const char* kDMFuncScanSource = "kordmfuncscan";

// The settings of the function's projection bases: along (0, 0, 1) until a
// patch normal is known, mesh regions shown with 2, 10, 1.
KorDMParam::Proj scan_proj_record(double approximation_value) {
  // The record differs between the two bases only in the approximation value: the scan's base
  // takes 0.4, the base that pulls vertices onto the patch takes 0.0.
  return KorDMParam::Proj(2, true, false, 0.0, approximation_value, false, false, true, 2, 10, 1, 5,
                          Kor3dDirection(Kor3dVector(0, 0, 1)));
}

// Requires six finite components and a line that is not degenerate, because doit measures each
// vertex's distance to this line to find its weight.
bool scan_line_usable(const Kor3dLine& line) {
  const Kor3dPoint& p = line.point();
  const Kor3dVector& v = line.vector();
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()) && std::isfinite(v.x()) &&
         std::isfinite(v.y()) && std::isfinite(v.z()) && !line.is_degenerate();
}

}  // namespace

KorDMFuncScan::KorDMFuncScan() = default;

KorDMFuncScan::~KorDMFuncScan() {
  clear();
  pick_line_.reset();
  display_attribs_.clear();
  display_keys_.clear();
}

// Smooth falloff 1 - 3t² + 2t³: weight 1 at t = 0, 0.84375 at 0.25, 0.5 at 0.5 and 0 from 1 on.
// The slope is zero at both ends, so the pulled region has no crease at its centre or at its rim.
double KorDMFuncScan::pull_weight(double t) {
  // Written as a negation so that a NaN also gives weight 0 and moves nothing.
  if (!(t < 1.0)) return 0.0;
  // Negative input counts as 0; without this the last factor would turn negative below -0.5.
  t = std::max(t, 0.0);
  return (1.0 - t) * (1.0 - t) * (2.0 * t + 1.0);
}

// Must come before init and doit, which work from the state stored here. The radius has to be
// positive because doit divides by it, and the order must lie between 2 and the maximum degree
// plus one.
void KorDMFuncScan::set_scan_dynamic_init(KorDMObject* scan, double max_offset, double radius, int order) {
  const bool usable = scan && scan->is_mesh() && std::isfinite(max_offset) && max_offset > 0.0 &&
                      std::isfinite(radius) && radius > 0.0 && order >= 2 && order <= KorSb::max_degree() + 1;
  // Dropped even when the set-up is refused, so a line from an earlier drag cannot drive the next
  // one.
  pick_line_.reset();
  if (!usable) {
    qrt_soft_assertion(kDMFuncScanSource, kAtScanSetupRefused);
    // A refused set-up leaves the function unset: init has nothing to work on.
    dynamic_state_ = 0;
    scan_object_ = nullptr;
    return;
  }
  max_offset_ = max_offset;
  radius_ = radius;
  order_ = order;
  scan_object_ = scan;
  dynamic_state_ = 1;
}

// Stores the line for the next doit. A refused line leaves the previous one in place.
void KorDMFuncScan::set_scan_dynamic_doit(const Kor3dLine& line) {
  if (dynamic_state_ != 1) qrt_soft_assertion(kDMFuncScanSource, kAtScanLineWithoutSetup);
  if (!scan_line_usable(line)) {
    qrt_soft_assertion(kDMFuncScanSource, kAtScanLineRefused);
    return;
  }
  pick_line_ = line;
}

// Builds the projection base that doit selects the scan region with. It needs an accepted set-up
// and an attached modifier, and fails without either.
bool KorDMFuncScan::init(bool& run_global_modeller, bool& references) {
  if (dynamic_state_ < 1 || !scan_object_) return false;
  run_global_modeller = false;
  KorDMModify* modifier = const_cast<KorDMModify*>(get_modifier());
  references = modifier && scan_object_->get_object_type(modifier) == 2;
  if (!modifier) return false;

  // A repeated init replaces the base left by the former one.
  delete proj_base_;
  proj_base_ = new KorDMProjBase(nullptr);
  proj_base_->attach_view(modifier->get_view());
  proj_base_->set_view_level(0);
  proj_base_->set_parameter(scan_proj_record(0.4));
  proj_base_->add_proj_object(scan_object_, false);
  // doit moves the vertices of this mesh in place, so the scan is prepared here, before the first
  // drag step.
  scan_object_->prepare_for_geometry_modification();
  scan_object_->is_modified(0, false);
  return true;
}

// One drag step: select the region around the line, fit a patch to it, then pull the selected
// vertices towards that patch. Without an active set-up there is nothing to do, which counts as
// success.
bool KorDMFuncScan::doit(bool) {
  if (dynamic_state_ != 1) return true;
  if (!pick_line_) {
    qrt_soft_assertion(kDMFuncScanSource, kAtScanDoitWithoutLine);
    return false;
  }
  const Kor3dLine line = *pick_line_;
  if (proj_base_) {
    proj_base_->scan_region_express_init(scan_object_, line, radius_, true, true);
    proj_base_->scan_region_express_exit(scan_object_);
  }
  // The previous step's patch goes first, so a step that fails leaves no patch object and a
  // deviation of -1.
  delete_patch();
  patch_deviation_ = -1.0;

  KorDMFuncGenerate generator;
  generator.set_parameter(nullptr, 1, order_, true, 0, 0.0, 0.0);
  KorCgEntity* entity = nullptr;
  generator.generate_scan_region_patch(entity, proj_base_);
  if (!generator.post_process(entity)) {
    qrt_soft_assertion(kDMFuncScanSource, kAtScanPostProcessFailed);
    // The generator's patch that was never wrapped goes here.
    delete entity;
    return false;
  }
  patch_deviation_ = generator.get_deviation();
  patch_object_ = generator.get_new_object(false, nullptr);
  if (!patch_object_) {
    qrt_soft_assertion(kDMFuncScanSource, kAtScanNoPatchObject);
    delete entity;
    return true;
  }
  const KorCgEntity* patch = patch_object_->get_working_entity();

  // Keeps (0, 0, 1), the direction the bases start with, unless the evaluation writes a normal.
  // The normal at (0.5, 0.5) serves as the single projection direction for the whole patch.
  Kor3dVector normal(0, 0, 1);
  KorDMSurfacePar(KorUVPar(0.5, 0.5)).srf_evaluate(*patch, nullptr, &normal, nullptr, nullptr);
  const Kor3dDirection direction(normal);
  if (proj_base_) {
    proj_base_->set_proj_direction(direction);
    proj_base_->project_object(patch_object_, KorDMProjDiagOptions(), nullptr);
  }
  draw();

  // The member base holds the scan and receives the patch; this local one works the other way,
  // holding only the patch so that scan vertices can be projected onto it.
  KorDMProjBase pull_base(nullptr);
  pull_base.set_parameter(scan_proj_record(0.0));
  pull_base.add_proj_object(patch_object_, false);
  pull_base.set_proj_direction(direction);
  if (scan_object_) {
    auto* mesh = dynamic_cast<KorScMesh*>(scan_object_->get_working_entity());
    if (mesh) {
      // The selected vertices (all when none is selected), in creation order.
      for (KorScMeshVertexIterator it(mesh, mesh->anything_selected()); !it.done(); it.next()) {
        KorScVertex* vertex = it.current_item();
        if (!vertex) continue;
        const Kor3dPoint p = vertex->point();
        Kor3dPoint q;
        if (!pull_base.project_point(p, q)) continue;
        Kor3dVector v = q - p;
        const double len = v.length();
        // A vertex already on the patch has nowhere to go.
        if (!(len > 0.0) || !v.normalize()) continue;
        // Distance is taken to the pick line, not to a point on the mesh: with radius 10, a vertex
        // 5 away gets weight 0.5, and one 10 or more away stays put.
        const double w = pull_weight(std::min(line.distance(p) / radius_, 1.0));
        // The weight scales both the gap and the limit, so no vertex passes the patch or moves
        // more than max_offset_. With a gap of 3, a limit of 2 and weight 0.5, the step is
        // min(1.5, 1.0) = 1.0.
        const double s = std::min(len * w, max_offset_ * w);
        if (s > 0.0) vertex->set_geometry(p + v * s);
      }
    }
  }
  pull_base.remove_proj_object(patch_object_, false);
  return true;
}

// Ends the drag but keeps the patch object, which stays until the next doit or clear. With the
// state back at 0, a new set-up is needed before init succeeds again.
bool KorDMFuncScan::exit() {
  clear_display();
  if (scan_object_ && scan_object_->is_valid()) scan_object_->set_view_mode(false, nullptr, nullptr, nullptr);
  scan_object_ = nullptr;
  delete proj_base_;
  proj_base_ = nullptr;
  dynamic_state_ = 0;
  return true;
}

void KorDMFuncScan::draw() {
  const KorDMModify* modifier = get_modifier();
  KorDiDraw* view = modifier ? modifier->get_view() : nullptr;
  if (!modifier || modifier->get_view_level() == 0 || !view) {
    clear_display();
    return;
  }
  // Keys and attributes are parallel arrays with a single slot, for the patch. Clearing first
  // releases leftover attributes before the slot is made.
  if (display_keys_.size() == 0) {
    clear_display();
    display_attribs_.append(nullptr);
    display_keys_.append(nullptr);
  }
  if (patch_object_) {
    const KorCgEntity* entity = patch_object_->get_working_entity();
    // Created once and kept for later patches, whose geometry then updates the existing item
    // instead of adding another.
    if (!display_attribs_[0]) display_attribs_[0] = view->create_attribute(entity);
    if (!display_attribs_[0]) return;
    if (!display_keys_[0]) {
      if (!view->add_item(display_keys_[0], entity, display_attribs_[0]))
        qrt_soft_assertion(kDMFuncScanSource, kAtScanDisplayAdd);
    } else if (!view->update_item(display_keys_[0], entity)) {
      qrt_soft_assertion(kDMFuncScanSource, kAtScanDisplayUpdate);
    }
    return;
  }
  if (display_keys_[0] && !view->remove_item(display_keys_[0]))
    qrt_soft_assertion(kDMFuncScanSource, kAtScanDisplayRemovePatch);
  display_keys_[0] = nullptr;
}

// Items are taken out of the view before the attributes they were added with are deleted.
void KorDMFuncScan::clear_display() {
  if (display_attribs_.size() != display_keys_.size()) qrt_soft_assertion(kDMFuncScanSource, kAtScanDisplayMismatch);
  KorDiDraw* view = get_view();
  for (std::size_t i = 0; i < display_keys_.size(); ++i) {
    if (!display_keys_[i]) continue;
    if (!view || !view->remove_item(display_keys_[i])) {
      if (view) qrt_soft_assertion(kDMFuncScanSource, kAtScanDisplayRemove);
      // The key is deleted here only when there is no view or the view refused to remove it.
      delete display_keys_[i];
    }
    display_keys_[i] = nullptr;
  }
  for (std::size_t i = 0; i < display_attribs_.size(); ++i) delete display_attribs_[i];
  display_attribs_.clear();
  display_keys_.clear();
}

void KorDMFuncScan::delete_patch() {
  if (patch_object_) patch_object_->delete_object(false);
  patch_object_ = nullptr;
}

// Pointers are nulled as they are released, so running this from delete_object and again from the
// destructor is harmless.
void KorDMFuncScan::clear() {
  clear_display();
  if (scan_object_ && scan_object_->is_valid()) scan_object_->set_view_mode(false, nullptr, nullptr, nullptr);
  scan_object_ = nullptr;
  delete proj_base_;
  proj_base_ = nullptr;
  delete_patch();
}

void KorDMFuncScan::delete_object() {
  KorDMFunc::delete_object();
  clear();
}
