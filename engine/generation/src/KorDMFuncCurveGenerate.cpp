// The curve-generation function: its undoable data, parameters, point
// editing, the run protocol (init, doit, exit), finishing and the undo slots.
#include "KorDMFuncCurveGenerate.h"

#include <algorithm>
#include <cmath>

#include "KorAssert.h"
#include "KorCgEntity.h"
#include "KorCgSplineCurve.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMSessionLinks.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDiDraw.h"
#include "KorObject.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCrvGenDeleteInvalid = 392;
constexpr int kAtCrvGenPrepareNoData = 423;
constexpr int kAtCrvGenReloadNoData = 432;
constexpr int kAtCrvGenClearRemove = 481;
constexpr int kAtCrvGenNoObjectSet = 514;
constexpr int kAtCrvGenParameterNotFinite = 515;
constexpr int kAtCrvGenSetOrModeChanged = 575;
constexpr int kAtCrvGenSetPointMode = 690;
constexpr int kAtCrvGenNoChangedCurve = 739;
constexpr int kAtCrvGenPointRefused = 743;
constexpr int kAtCrvGenInsertMode = 752;
constexpr int kAtCrvGenInsertIndex = 764;
constexpr int kAtCrvGenInsertNoParameter = 777;
constexpr int kAtCrvGenRemoveMode = 802;
constexpr int kAtCrvGenRemoveIndex = 814;
constexpr int kAtCrvGenStoreFailed = 1470;
constexpr int kAtCrvGenInitObjectSet = 2381;

// Used by set_point, so that a NaN or infinite coordinate is refused before it reaches the chord
// lengths and the built curves.
bool crvgen_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

}  // namespace

// ---- the undoable data ---------------------------------------------------------------------------

KorDMFuncCurveGenerate::LocalData::~LocalData() {
  clear();
}

// Frees what this version owns: its point sets and the kp and par entries. The KorDMObject
// pointers in new_curves and update_objects are left alone, because versions share them.
void KorDMFuncCurveGenerate::LocalData::clear() {
  delete_all(point_infos);
  delete_all(update_kps);
  delete_all(update_pars);
}

// Makes another version of the data. Point sets, kps and pars are copied deeply since clear()
// deletes them per version; curve object pointers are copied as they are, so two versions can name
// the same object. Null kp and par entries stay null to keep the indices aligned with
// update_objects.
KorDMFuncCurveGenerate::LocalData* KorDMFuncCurveGenerate::LocalData::clone(bool copy_contents) const {
  auto* copy = new LocalData(function);
  if (!copy_contents) return copy;
  copy->order = order;
  copy->segments = segments;
  copy->continuity = continuity;
  copy->open = open;
  copy->smoothing_factor = smoothing_factor;
  copy->rep_type = rep_type;
  copy->new_curves = new_curves;
  copy->update_objects = update_objects;
  for (const PointInfo* info : point_infos) copy->point_infos.append(new PointInfo(*info));
  for (const KorDMKP* kp : update_kps) copy->update_kps.append(kp ? kp->clone() : nullptr);
  for (const KorDMCurvePar* par : update_pars) copy->update_pars.append(par ? par->clone() : nullptr);
  return copy;
}

// ---- construction ---------------------------------------------------------------------------------

KorDMFuncCurveGenerate::KorDMFuncCurveGenerate()
    : display_attribs_(4, nullptr),
      preview_item_keys_(2, nullptr),
      local_data_(new LocalData(this)),
      data_set_(local_data_, this, false) {}

KorDMFuncCurveGenerate::~KorDMFuncCurveGenerate() {
  delete_all(display_attribs_);
  // The keys the view handed out are ours; the view (which may have ended
  // before the function) is not asked again.
  delete_all(point_item_keys_);
  delete_all(preview_item_keys_);
  // set_auto_curve made the function the owner of these entities.
  delete_all(auto_entities_);
  delete_previews();
  object_set_ = nullptr;
  changed_curve_ = nullptr;
}

// Nulling the pointers makes this harmless to repeat, as clear, remove_all_points, undo_redo and
// the destructor may follow one another.
void KorDMFuncCurveGenerate::delete_previews() {
  delete preview_line_;
  preview_line_ = nullptr;
  delete preview_segment_;
  preview_segment_ = nullptr;
}

// ---- parameters -----------------------------------------------------------------------------------

bool KorDMFuncCurveGenerate::set_parameter(KorDMObjectSet* object_set, int order, int segments, int continuity,
                                           int crv_mode, int express_type, int rep_type, bool open, bool option_flag,
                                           int option_int, double option_real, double smoothing_factor,
                                           double chain_tolerance, bool show_points) {
  // Brings the requested values into range, compares them with the stored ones and rebuilds the
  // curves on a difference. Returns true only when a later call changed something; the first call
  // just stores its values and returns false.
  if (!object_set) {
    qrt_soft_assertion(kAssertSource, kAtCrvGenNoObjectSet);
    return false;
  }
  // Values that later steps would carry into the geometry must be numbers.
  if (!std::isfinite(option_real) || !std::isfinite(smoothing_factor) || !std::isfinite(chain_tolerance)) {
    qrt_soft_assertion(kAssertSource, kAtCrvGenParameterNotFinite);
    return false;
  }
  int rep = std::clamp(rep_type, 1, 3);
  const int mode = std::clamp(crv_mode, 1, 6);
  int type = express_type;
  // Express types other than 1 exist only in mode 3, and they force representation 3. For example,
  // type 5 in mode 3 becomes type 3 with rep 3, while type 2 in mode 1 falls back to type 1 and
  // keeps its rep.
  if (type < 1 || mode != 3) {
    type = 1;
  } else if (type > 3) {
    type = 3;
    rep = 3;
  } else if (type == 2 || type == 3) {
    rep = 3;
  }
  int cont = std::clamp(continuity, 0, 3);
  // Representation 3 above mode 2 yields plain polygons, which have corners, so no continuity
  // above 0 can be kept.
  if (rep == 3 && mode > 2) cont = 0;
  int ord = std::clamp(order, 2, 16);
  // Matching cont derivatives at both ends of a span takes 2 * cont + 2 coefficients. Order 5 with
  // continuity 2 is therefore raised to 6; the largest result, 8 for continuity 3, stays inside
  // the clamp of 16.
  if (mode == 1 && order < 2 * cont + 2) ord = 2 * cont + 2;
  bool open_flag = open;
  if (type != 1) {
    express_degree_ = type == 2 ? ord - 1 : 1;
    // The factor is the magnitude of the smoothing value, at most 1: -0.3 gives 0.3 and 2.5 gives
    // 1.0.
    follow_factor_ = std::min(std::fabs(smoothing_factor), 1.0);
    open_flag = true;
  }
  const int seg = std::max(segments, 1);

  bool changed = false;
  bool options_changed = false;
  if (!parameters_set_) {
    parameters_set_ = true;
  } else {
    // The object set and the mode are fixed by the first call; a later call that differs in either
    // is refused.
    if (object_set != object_set_ || mode != crv_mode_) {
      qrt_soft_assertion(kAssertSource, kAtCrvGenSetOrModeChanged);
      return false;
    }
    // The adjusted values are compared, not the raw arguments, so asking for order 20 when 16 is
    // stored is no change. The version to write to is prepared before the assignments below reach
    // it.
    if (ord != this->order() || seg != this->segments() || cont != this->continuity() || open_flag != this->open() ||
        smoothing_factor != this->smoothing_factor() || rep != this->rep_type()) {
      prepare_for_modification(true);
      changed = true;
    }
    // These options are members outside LocalData. A change in one drops the existing curves, from
    // the database too, instead of updating them in place.
    if (option_flag != option_flag_ || option_int != option_int_ || option_real != option_real_ ||
        chain_tolerance != chain_tolerance_) {
      clear(true);
      options_changed = true;
      changed = true;
    } else if (rep != this->rep_type()) {
      // The stored rep_type is still the old one here, as the new value is written further down.
      // The old curves go because their kind of entity changes.
      clear(true);
      changed = true;
    }
  }
  object_set_ = object_set;
  this->order() = ord;
  this->segments() = seg;
  this->continuity() = cont;
  crv_mode_ = mode;
  this->rep_type() = rep;
  this->open() = open_flag;
  option_flag_ = option_flag;
  option_real_ = option_real;
  option_int_ = option_int;
  this->smoothing_factor() = smoothing_factor;
  chain_tolerance_ = chain_tolerance;
  // Not part of the comparisons above, so switching the point display alone rebuilds nothing.
  show_points_ = show_points;
  express_type_ = type;
  // Must follow the assignments, since both builders read the members. A changed option in mode 4
  // sorts the entities into chains again, as the tolerance may differ; modes 1 to 3 rebuild from
  // the points already held.
  if (changed) {
    if (options_changed && crv_mode_ == 4)
      compute_auto_curve();
    else if (crv_mode_ < 4)
      generate_curve(false);
  }
  return changed;
}

void KorDMFuncCurveGenerate::get_parameter(int& order, int& segments, int& continuity, int& crv_mode, int& express_type,
                                           int& rep_type, bool& open, double& smoothing_factor) const {
  // Hands back the values in effect after clamping, which may differ from those passed to
  // set_parameter.
  order = this->order();
  segments = this->segments();
  continuity = this->continuity();
  crv_mode = crv_mode_;
  express_type = express_type_;
  rep_type = this->rep_type();
  open = this->open();
  smoothing_factor = this->smoothing_factor();
}

KorDM::ObjectType KorDMFuncCurveGenerate::get_object_type() const {
  if (!object_set_) return 0;
  return object_set_->get_object_type(const_cast<KorDMModify*>(get_modifier()));
}

KorDMTopo* KorDMFuncCurveGenerate::set_topo() const {
  // Despite its name this is a lookup: it returns the topology for the function's object type, or
  // null without an object set or modifier. keep_curve_objects has to cope with the null.
  if (!object_set_ || !get_modifier()) return nullptr;
  return get_modifier()->get_topo(get_object_type());
}

// ---- point editing --------------------------------------------------------------------------------

bool KorDMFuncCurveGenerate::check_edit_mode(int line) {
  // Common gate of set_point, insert_point and remove_point. After it returns true a first point
  // set exists, so callers may index point_infos()[0].
  if (crv_mode_ != 1 && crv_mode_ != 2) {
    qrt_soft_assertion(kAssertSource, line);
    return false;
  }
  // Comes before any reference into the point data is taken, because local_data_ may point to
  // another version afterwards.
  prepare_for_modification(true);
  first_point_info();
  return true;
}

KorDMFuncCurveGenerate::PointInfo* KorDMFuncCurveGenerate::first_point_info() {
  if (point_infos().empty()) point_infos().append(new PointInfo);
  return point_infos()[0];
}

// Replaces the point at index, or appends when index is past the end, whatever its value: with 4
// points, index 9 appends at position 4. Consecutive equal points are refused, since they would
// give a chord of zero length.
bool KorDMFuncCurveGenerate::set_point(std::size_t index, const Kor3dPoint& point) {
  if (!check_edit_mode(kAtCrvGenSetPointMode)) return false;
  PointInfo* info = point_infos()[0];
  KorArray<Kor3dPoint>& points = info->points;
  const std::size_t n = points.size();
  bool taken = false;
  if (!crvgen_finite(point)) {
    taken = false;
  } else if (index < n) {
    const bool equal_before = index > 0 && points[index - 1].geom_equal(point);
    const bool equal_after = index + 1 < n && points[index + 1].geom_equal(point);
    if (!equal_before && !equal_after) {
      points[index] = point;
      taken = true;
    }
  } else if (n == 0 || !points[n - 1].geom_equal(point)) {
    points.append(point);
    // The code below needs the position actually used, not the one asked for.
    index = n;
    taken = true;
  }
  // Kept the same length as points even when the point is refused.
  info->curve_points.resize(points.size());
  if (!taken) {
    qrt_soft_assertion(kAssertSource, kAtCrvGenPointRefused);
    return false;
  }
  generate_curve(false);
  // Neighbouring Bezier pieces share every (order - 1)-th point, so such a joint names no single
  // curve. With order 4, g is 3: index 4 lies inside piece 1, which then leads the adjustment in
  // init, while index 3 is a joint. The lookup follows generate_curve because that may replace
  // curve objects.
  if (crv_mode_ == 2 && rep_type() == 1) {
    const std::size_t g = static_cast<std::size_t>(order() - 1);
    if (g > 0 && index % g != 0) {
      const std::size_t curve = index / g;
      if (curve < new_curves().size())
        changed_curve_ = new_curves()[curve];
      else
        qrt_soft_assertion(kAssertSource, kAtCrvGenNoChangedCurve);
    }
  }
  return true;
}

// Adds a point between index and index + 1 and rebuilds.
void KorDMFuncCurveGenerate::insert_point(std::size_t index) {
  if (!check_edit_mode(kAtCrvGenInsertMode)) return;
  PointInfo* info = point_infos()[0];
  KorArray<Kor3dPoint>& points = info->points;
  const std::size_t n = points.size();
  if (index >= n) {
    qrt_soft_assertion(kAssertSource, kAtCrvGenInsertIndex);
    return;
  }
  // The last point has no span after it, so nothing is inserted and nothing reported.
  if (index + 1 == n) return;
  // In mode 2, and in mode 1 where no position on the curve can be found,
  // the new point halves the span between its neighbours.
  Kor3dPoint fresh = points[index] + (points[index + 1] - points[index]) * 0.5;
  // The arrays left by the last build tell which curve and parameter belong to a point. They must
  // be read before generate_curve below, which empties them.
  if (crv_mode_ == 1) {
    if (update_pars().size() <= index + 1 || update_objects().size() <= index) {
      qrt_soft_assertion(kAssertSource, kAtCrvGenInsertNoParameter);
    } else if (const KorDMObject* curve = update_objects()[index]) {
      if (const KorCgEntity* original = curve->get_stored_entity()) {
        // With representation 1 each span is its own Bezier piece over 0 to 1, so its middle is
        // 0.5. In a single spline the middle lies between the two point parameters: 0.2 and 0.6
        // give 0.4.
        const double t =
            rep_type() == 1 ? 0.5 : 0.5 * (update_pars()[index]->get_param() + update_pars()[index + 1]->get_param());
        Kor3dPoint on_curve;
        if (KorDMCurvePar(t).evaluate(*original, on_curve)) fresh = on_curve;
      }
    }
  }
  points.insert(index + 1, fresh);
  info->curve_points.resize(points.size());
  generate_curve(false);
}

void KorDMFuncCurveGenerate::remove_point(std::size_t index) {
  if (!check_edit_mode(kAtCrvGenRemoveMode)) return;
  PointInfo* info = point_infos()[0];
  KorArray<Kor3dPoint>& points = info->points;
  if (points.empty()) {
    qrt_soft_assertion(kAssertSource, kAtCrvGenRemoveIndex);
    return;
  }
  if (index >= points.size()) {
    // An index past the end is reported, yet the last point is still removed.
    qrt_soft_assertion(kAssertSource, kAtCrvGenRemoveIndex);
    index = points.size() - 1;
  }
  points.remove(index);
  info->curve_points.resize(points.size());
  // With fewer than two points left this removes the curves as well.
  generate_curve(false);
}

// Drops the point sets but keeps the curves. get_new_curves relies on that when it finishes, and
// compute_auto_curve starts from the empty state.
void KorDMFuncCurveGenerate::remove_all_points() {
  delete_previews();
  prepare_for_modification(true);
  delete_all(point_infos());
}

const KorArray<Kor3dPoint>& KorDMFuncCurveGenerate::get_points() const {
  // Gives the points on the curves, as update_points last computed them, rather than the points
  // entered.
  if (point_infos().empty()) return empty_points_;
  return point_infos()[0]->curve_points;
}

// ---- clearing and removal -------------------------------------------------------------------------

void KorDMFuncCurveGenerate::remove_curve_object(KorDMObject* curve, bool remove_from_db, int line) {
  // A curve never stored has no item to remove.
  if (remove_from_db && curve && curve->get_db_item_key(true)) curve->remove_from_db();
  // A missing object set, a null curve or a refused removal is reported at the caller's position
  // without stopping, so a loop over several curves goes on.
  if (!object_set_ || !curve || !object_set_->remove_object(curve, true, true)) qrt_soft_assertion(kAssertSource, line);
}

void KorDMFuncCurveGenerate::clear(bool remove_from_db) {
  prepare_for_modification(true);
  // The list is copied and emptied first, so new_curves names no object that is already being
  // removed. The point sets stay, which lets a later generate_curve rebuild the curves.
  const KorArray<KorDMObject*> curves = new_curves();
  new_curves().resize(0);
  for (KorDMObject* curve : curves) remove_curve_object(curve, remove_from_db, kAtCrvGenClearRemove);
  delete_previews();
  draw();
}

// ---- the run protocol -----------------------------------------------------------------------------

bool KorDMFuncCurveGenerate::init(bool& global_modelling, bool& on_references) {
  // Prepares the curves for the run by adjusting them in the topology. Returns false when there is
  // no object set or nothing to run on; an express run that has started counts as work even
  // without curves.
  global_modelling = false;
  on_references = false;
  if (!object_set_) {
    qrt_soft_assertion(kAssertSource, kAtCrvGenInitObjectSet);
    return false;
  }
  const KorDM::ObjectType type = get_object_type();
  // Another type is reported but does not stop the run, which then uses topology 1.
  if (type != 1 && type != 2) qrt_soft_assertion(kAssertSource, kAtCrvGenInitObjectSet);
  on_references = type == 2;
  if (express_started_) return true;
  if (new_curves().empty()) return false;
  for (KorDMObject* curve : new_curves())
    if (curve) curve->is_modified(0, false);
  KorDMTopoAdjustInfo info(false);
  KorDMTopo* topo = get_modifier() ? get_modifier()->get_topo(on_references ? 2 : 1) : nullptr;
  // The changed curve leads only while it is still one of the new curves (a
  // later edit may have removed it).
  KorDMObject* driver = nullptr;
  for (KorDMObject* curve : new_curves())
    if (curve == changed_curve_) driver = curve;
  if (topo) topo->prepare_adjust(new_curves(), false, crv_mode_ == 2, info, driver);
  // The leading curve serves one run; without a new point edit the next init has no driver.
  changed_curve_ = nullptr;
  if (topo) topo->adjust(info);
  return true;
}

bool KorDMFuncCurveGenerate::doit(bool) {
  // The curves were already built by generate_curve and adjusted in init, so this only tells
  // whether there is a result.
  return express_started_ || !new_curves().empty();
}

bool KorDMFuncCurveGenerate::exit() {
  return express_started_ || !new_curves().empty();
}

const KorArray<KorDMObject*>& KorDMFuncCurveGenerate::get_new_curves(bool finish) {
  // Finishing rebuilds if the last build was a preview or the last express point was snapped. Only
  // then may the points go, since generate_curve would clear the curves without them.
  if (parameters_set_ && finish) {
    bool regenerate = last_preview_;
    if (express_started_ && !point_infos().empty() && !point_infos()[0]->points.empty()) {
      Kor3dPoint& last = point_infos()[0]->points.last();
      if (snap_point(last)) regenerate = true;
    }
    if (regenerate) generate_curve(false);
    remove_all_points();
    if (rep_type() == 3 && !new_curves().empty()) convert_to_polygon();
  }
  // Storing happens on each call, finishing or not, provided the object set has a control.
  if (parameters_set_ && object_set_) {
    if (const KorDMControl* control = object_set_->get_control()) {
      for (KorDMObject* curve : new_curves())
        if (!curve || !curve->store_in_db(kordm_session::db_obj(control), true))
          qrt_soft_assertion(kAssertSource, kAtCrvGenStoreFailed);
    }
  }
  return new_curves();
}

// ---- undo slots -----------------------------------------------------------------------------------

bool KorDMFuncCurveGenerate::prepare_for_modification(bool keep) {
  // Every write to the data goes through here first. data_set_ returns the version to write to and
  // local_data_ must follow it, so references taken earlier may belong to another version. The
  // result tells whether the version changed; false is therefore not necessarily a failure.
  const KorDMData* before = local_data_;
  auto* data = static_cast<LocalData*>(data_set_.prepare_for_modification(keep, get_cache()));
  if (!data) {
    qrt_soft_assertion(kAssertSource, kAtCrvGenPrepareNoData);
    return false;
  }
  local_data_ = data;
  return local_data_ != before;
}

bool KorDMFuncCurveGenerate::reload_current_data() {
  auto* data = static_cast<LocalData*>(data_set_.current());
  if (!data) {
    qrt_soft_assertion(kAssertSource, kAtCrvGenReloadNoData);
    return false;
  }
  local_data_ = data;
  return KorDMFunc::reload_current_data();
}

bool KorDMFuncCurveGenerate::enable_undo(int code, int range) {
  auto* data = static_cast<LocalData*>(data_set_.enable_undo(code, range));
  // A refused call (bad arguments) leaves the current version in place.
  local_data_ = data ? data : static_cast<LocalData*>(data_set_.current());
  const bool base = KorDMFunc::enable_undo(code, range);
  return base && data != nullptr;
}

bool KorDMFuncCurveGenerate::undo_redo(int code) {
  const KorDMData* before = local_data_;
  // Null means there is no version to go to, and the current one stays.
  if (auto* data = static_cast<LocalData*>(data_set_.undo_redo(code))) local_data_ = data;
  const bool base = KorDMFunc::undo_redo(code);
  // The previews belong to the state just left, so they go when either this data or the base class
  // moved.
  if (base || local_data_ != before) {
    delete_previews();
    draw();
    return true;
  }
  return base;
}

bool KorDMFuncCurveGenerate::is_valid() const {
  return local_data_ && local_data_->is_active();
}

bool KorDMFuncCurveGenerate::is_physically_deletable() const {
  // An inactive function must be kept while other versions remain, because undo could bring one of
  // them back.
  return !local_data_ || (!local_data_->is_active() && data_set_.count() == 1);
}

void KorDMFuncCurveGenerate::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kAssertSource, kAtCrvGenDeleteInvalid);
  // Preparing first directs the emptying below at the version being written; other versions hold
  // their own copies of the points.
  prepare_for_modification(true);
  const KorArray<KorDMObject*> curves = new_curves();
  new_curves().resize(0);
  // Unlike clear(true), this leaves the database items alone.
  for (KorDMObject* curve : curves) remove_curve_object(curve, false, kAtCrvGenClearRemove);
  delete_previews();
  draw();
  KorDMFunc::delete_object();
  local_data_->clear();
  // From here on is_valid() is false.
  local_data_->set_active(false);
}
