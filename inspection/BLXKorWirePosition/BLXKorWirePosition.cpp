// The wire position inspection: positions along one curve object by relative
// arc length (points and tangent directions, projections of points, the total
// length and whether the curve is closed), on the piecewise curve of the
// converted object's wire. Serves CLSID_BLXFactoryAccessKorWirePosition;
// answers BLXIWirePositionInspection through a tie object registered at load.
#include <algorithm>
#include <cmath>
#include <memory>

#include "BLXAssertion.h"
#include "BLXInspectionItf.h"
#include "BLXUtlMappingAdjustments.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrWire.h"
#include "KorXgPiecewiseCurve.h"

namespace {
// Module name for the reports; the tests find them by the stem BLXKorWirePosition and a number.
constexpr const char* kSource = "BLXKorWirePosition.m/src/BLXKorWirePosition";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtEvalRange = 124;
// Evaluation, projection and projection with a start value each have their own numbers for the
// same conversion steps, so a report tells which call failed.
constexpr int kAtEvalNoContainer = 137;
constexpr int kAtEvalNoCurve = 143;
constexpr int kAtEvalNoLength = 149;
constexpr int kAtEvalNoParam = 159;
constexpr int kAtProjectNoContainer = 208;
constexpr int kAtProjectConversion = 205;
constexpr int kAtProjectNoCurve = 214;
constexpr int kAtProjectNoLength = 220;
constexpr int kAtProjectMeasure = 235;
constexpr int kAtStartConversion = 291;
constexpr int kAtStartNoContainer = 294;
constexpr int kAtStartNoCurve = 300;
constexpr int kAtStartNoLength = 306;
constexpr int kAtStartMeasure = 325;
// Reported in addition to a more detailed position: an object without a wire gives kAtNoWire first
// and then this one.
constexpr int kAtLengthUnknown = 388;
constexpr int kAtClosedUnknown = 421;
constexpr int kAtNoContainer = 442;
constexpr int kAtNoWire = 454;
constexpr int kAtCurveFailed = 472;

// Used wherever a measurer is built, so the total cached by GetLength and the one cached by
// Convert are measured alike.
constexpr double kLengthTolerance = 0.01;
// At or below this total a curve has no usable length, and Relative avoids dividing by it.
constexpr double kZeroLength = 1e-12;

// Reports and answers false, so checks can fail in a single return.
bool Hook(int at) {
  BLXSoftAssertion(kSource, at);
  return false;
}

// A null target is skipped, which lets callers pass optional outputs straight through.
void Write(const Kor3dVector& v, double* out) {
  if (!out) return;
  out[0] = v.x();
  out[1] = v.y();
  out[2] = v.z();
}

// A zero vector comes back unchanged instead of being divided by its length.
Kor3dVector Unit(const Kor3dVector& v) {
  const double l = v.length();
  return l > 0.0 ? v / l : v;
}

// The pointer is tested first, so a null array is rejected without being read, just like NaN or
// infinite coordinates.
bool Finite3(const double* p) {
  return p && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}
}  // namespace

// Each evaluation or projection converts the object anew and refreshes the cached length and
// closed flag. GetLength and IsClosed answer from that cache once it is filled.
class BLXKorWirePosition : public BLXWirePosition {
  DRX_DECLARE_CLASS(BLXKorWirePosition)
 public:
  bool EvaluateAtRelativeLength(const double& relative, double point[3], double* before, double* after) override {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // rejected too.
    if (!(relative >= 0.0 && relative <= 1.0)) return Hook(kAtEvalRange);
    if (!point) return false;
    Converted c;
    // Must come before the next step, because it sets length_ to the total of this very curve.
    // Outputs are written only once the parameter is known, so a failure leaves them untouched.
    if (!Convert(c, kAtEvalNoContainer, kAtEvalNoCurve, kAtEvalNoLength)) return false;
    double t = 0.0;
    // Turns relative length into arc length and that into a curve parameter. On sides of 3 and 4,
    // relative 3/7 gives arc length 3, which is the joint.
    if (!c.measurer->param(relative * length_, t)) return Hook(kAtEvalNoParam);
    Write(c.curve->position(t).vector(), point);
    closed_ = c.curve->closed();
    closedKnown_ = true;
    // Directions are taken from both sides because they differ at a corner: at the joint of sides
    // along x and y, before is (1,0,0) and after is (0,1,0).
    Write(Unit(c.curve->direction(t, KorEvalFromLeft)), before);
    Write(Unit(c.curve->direction(t, KorEvalFromRight)), after);
    return true;
  }

  bool ProjectPoint(const double point[3], double& relative, double* foot, double* before, double* after) override {
    if (!Finite3(point)) return false;
    Converted c;
    if (!Convert(c, kAtProjectNoContainer, kAtProjectNoCurve, kAtProjectNoLength, kAtProjectConversion)) return false;
    // Searches the whole curve, so the start value 0 does not matter to the caller.
    const double t = Nearest(*c.curve, point, 0.0, true);
    // Measured into a local first, so the caller's value stays as it was if measuring fails.
    double rel = 0.0;
    if (!Relative(c, t, rel)) return Hook(kAtProjectMeasure);
    relative = rel;
    closed_ = c.curve->closed();
    closedKnown_ = true;
    WriteAt(*c.curve, t, foot, before, after);
    return true;
  }

  bool ProjectPointWithStartValue(const double point[3], double start, bool useStart, double& relative, double* foot,
                                  double* before, double* after) override {
    if (!Finite3(point)) return false;
    Converted c;
    if (!Convert(c, kAtStartNoContainer, kAtStartNoCurve, kAtStartNoLength, kAtStartConversion)) return false;
    // Settled before the search, since whether the curve is closed decides if the start value
    // counts.
    closed_ = c.curve->closed();
    closedKnown_ = true;
    double t0 = 0.0;
    // The start is a relative length and has to become a curve parameter. The finite test comes
    // first so that NaN never reaches the measurer.
    const bool haveStart = std::isfinite(start) && c.measurer->param(start * length_, t0);
    // The local search from the start is used only on an open curve, when asked for and when the
    // start could be converted; otherwise the whole curve is searched. On an open curve of length
    // 9, a start of 0.8 means arc length 7.2.
    const double t = (!useStart || closed_ || !haveStart) ? Nearest(*c.curve, point, 0.0, true)
                                                          : Nearest(*c.curve, point, t0, false);
    double rel = 0.0;
    if (!Relative(c, t, rel)) return Hook(kAtStartMeasure);
    relative = rel;
    WriteAt(*c.curve, t, foot, before, after);
    return true;
  }

  // Converts only while no length is known. A failure is reported but not remembered, so the next
  // call tries again, and the answer is then whatever length_ holds.
  double GetLength() override {
    if (!lengthKnown_) {
      DRXGeoFactory_var factory;
      KorBtContainer* container = nullptr;
      if (SUCCEEDED(GetFactory(factory)) &&
          services_.get_container(factory, object_.get(), container, 0, false, false, false).ok()) {
        // The curve is owned here and must outlive the temporary measurer, which works on its raw
        // pointer.
        std::unique_ptr<KorXgPiecewiseCurve> curve(WireCurve(container));
        double total = 0.0;
        if (curve && KorGtCurveLengthMeasurer(curve.get(), kLengthTolerance, 0).length(total, nullptr)) {
          length_ = total;
          lengthKnown_ = true;
        }
      }
      if (!lengthKnown_) BLXSoftAssertion(kSource, kAtLengthUnknown);
    }
    return length_;
  }

  // Works like GetLength with its own flag: it needs the curve but no measuring, so a curve whose
  // length cannot be found can still tell whether it is closed.
  bool IsClosed() override {
    if (!closedKnown_) {
      DRXGeoFactory_var factory;
      KorBtContainer* container = nullptr;
      if (SUCCEEDED(GetFactory(factory)) &&
          services_.get_container(factory, object_.get(), container, 0, false, false, false).ok()) {
        std::unique_ptr<KorXgPiecewiseCurve> curve(WireCurve(container));
        if (curve) {
          closed_ = curve->closed();
          closedKnown_ = true;
        }
      }
      if (!closedKnown_) BLXSoftAssertion(kSource, kAtClosedUnknown);
    }
    return closed_;
  }

 private:
  // The measurer refers to the curve by raw pointer. Members are destroyed in reverse order, so
  // declaring the curve first keeps it alive until the measurer is gone.
  struct Converted {
    std::unique_ptr<KorXgPiecewiseCurve> curve;
    std::unique_ptr<KorGtCurveLengthMeasurer> measurer;
  };

  // The piecewise curve of the container's first wire (owned by the caller),
  // with the edges the mapping left marked turned back first.
  static KorXgPiecewiseCurve* WireCurve(KorBtContainer* container) {
    // GetLength and IsClosed pass the container on unchecked, so null is handled here; Convert has
    // already ruled it out.
    if (!container) {
      Hook(kAtNoContainer);
      return nullptr;
    }
    KorBrWire* wire = nullptr;
    // Stops at the first wire; further wires in the container are ignored.
    for (std::size_t i = 0; i < container->size() && !wire; ++i) wire = KorBrWire::cast(container->member(i));
    if (!wire) {
      Hook(kAtNoWire);
      return nullptr;
    }
    for (std::size_t i = 0; i < wire->n_edges(); ++i) {
      KorBrEdge* edge = wire->edge(i);
      if (edge && BLXUtlMappingAdjustments::get_vertices_exchanged_from_object(edge)) {
        // Toggles the edge's direction and then clears the mark. Both steps belong together: the
        // change is made on the container's own edge, so a mark left standing would turn it back
        // if the same edge were met again.
        edge->set_geometry_reversed_from_edge(!edge->geometry_reversed_from_edge());
        BLXUtlMappingAdjustments::set_vertices_exchanged_to_object(edge, false);
      }
    }
    KorXgPiecewiseCurve* curve = nullptr;
    if (!korxt_piecewise_get_curve_from_wire(wire, curve, 0.0)) {
      // The call may have left a curve behind even though it failed; deleting null is harmless.
      delete curve;
      Hook(kAtCurveFailed);
      return nullptr;
    }
    return curve;
  }

  // Conversion, curve and total length into the cache. A failed conversion
  // answers false with the hook only where a line is given for it.
  bool Convert(Converted& c, int noContainer, int noCurve, int noLength, int conversion = -1) {
    DRXGeoFactory_var factory;
    if (FAILED(GetFactory(factory))) return false;
    KorBtContainer* container = nullptr;
    if (!services_.get_container(factory, object_.get(), container, 0, false, false, false).ok())
      return conversion >= 0 ? Hook(conversion) : false;
    // A conversion that succeeds but gives nothing has its own report, distinct from a failed
    // conversion.
    if (!container || container->empty()) return Hook(noContainer);
    // WireCurve reports its own reason first, so a missing wire shows up as two reports: kAtNoWire
    // and the caller's number.
    c.curve.reset(WireCurve(container));
    if (!c.curve) return Hook(noCurve);
    c.measurer = std::make_unique<KorGtCurveLengthMeasurer>(c.curve.get(), kLengthTolerance, 0);
    double total = 0.0;
    if (!c.measurer->length(total, nullptr)) return Hook(noLength);
    // Overwrites a length already cached, because relative values have to refer to the curve just
    // converted. If the geometry has changed since, GetLength answers the new total from here on.
    length_ = total;
    lengthKnown_ = true;
    return true;
  }

  // The nearest curve parameter, clamped to the curve's range.
  static double Nearest(const KorXgPiecewiseCurve& curve, const double point[3], double start, bool global) {
    // Carries the start value into the search and the nearest parameter out of it; global chooses
    // between the whole curve and the neighbourhood of the start.
    double t = start;
    KorCg_distance(Kor3dPoint(point[0], point[1], point[2]), &curve, 0.05 * Kor3dResObj::same_point_tol(), t, nullptr,
                   nullptr, global, nullptr, 8);
    // Keeps the foot on the curve: a point beyond an end is assigned to that end.
    return std::min(std::max(t, curve.start_param()), curve.end_param());
  }

  // Measures the arc length up to t and divides by length_, so Convert must have run for the same
  // curve. Arc length 5 on a total of 7 gives 5/7.
  bool Relative(const Converted& c, double t, double& relative) const {
    double upTo = 0.0;
    if (!c.measurer->length(upTo, &t)) return false;
    // The clamp absorbs measuring differences that would put the ratio slightly outside 0 to 1. A
    // curve without length has no meaningful ratio and answers the middle, 0.5.
    relative = length_ > kZeroLength ? std::min(std::max(upTo / length_, 0.0), 1.0) : 0.5;
    return true;
  }

  // Each output is optional, and what is not asked for is not computed.
  static void WriteAt(const KorXgPiecewiseCurve& curve, double t, double* foot, double* before, double* after) {
    if (foot) Write(curve.position(t).vector(), foot);
    if (before) Write(Unit(curve.direction(t, KorEvalFromLeft)), before);
    if (after) Write(Unit(curve.direction(t, KorEvalFromRight)), after);
  }

  BLXKorInspectServices services_;
};
DRX_IMPLEMENT_CLASS(BLXKorWirePosition, BLXWirePosition)

class BLXKorWirePositionTie : public DRXExtension<BLXIWirePositionInspection> {
 public:
  using DRXExtension<BLXIWirePositionInspection>::DRXExtension;
  // The tie holds no state and passes each call to the object it extends, so cache and object
  // handle live in one place.
  DRXISpecObject_var& GetObjectW() override { return Impl()->GetObjectW(); }
  void SetObject(DRXISpecObject_var& object) override { Impl()->SetObject(object); }
  bool EvaluateAtRelativeLength(const double& relative, double point[3], double* before, double* after) override {
    return Impl()->EvaluateAtRelativeLength(relative, point, before, after);
  }
  bool ProjectPointWithStartValue(const double point[3], double start, bool useStart, double& relative, double* foot,
                                  double* before, double* after) override {
    return Impl()->ProjectPointWithStartValue(point, start, useStart, relative, foot, before, after);
  }
  bool ProjectPoint(const double point[3], double& relative, double* foot, double* before, double* after) override {
    return Impl()->ProjectPoint(point, relative, foot, before, after);
  }
  double GetLength() override { return Impl()->GetLength(); }
  bool IsClosed() override { return Impl()->IsClosed(); }

 private:
  // Unchecked cast, valid because the dictionary entry registers this tie for BLXKorWirePosition
  // objects.
  BLXKorWirePosition* Impl() const { return static_cast<BLXKorWirePosition*>(GetExtendedObject()); }
};

// Creates the tie for the object whose interface is asked for; the dictionary entry below refers
// to it by name.
static DRXBaseUnknown* CreateTIEBLXIWirePositionInspectionBLXKorWirePosition(DRXBaseUnknown* object) {
  return DRXNew<BLXKorWirePositionTie>(object);
}
DRXFillDictionary(BLXKorWirePosition, BLXIWirePositionInspection, CreateTIEBLXIWirePositionInspectionBLXKorWirePosition)

    extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  // Hands out the factory for this module's one class id, through which the inspection is created.
  return DRXServeClassObject<DRXClassFactoryOf<BLXKorWirePosition>>(clsid, CLSID_BLXFactoryAccessKorWirePosition, iid,
                                                                    out);
}
