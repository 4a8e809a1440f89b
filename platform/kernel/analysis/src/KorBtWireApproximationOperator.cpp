// KorBtWireApproximationOperator: wires into fewer smooth edges by fitting
// their samples run by run.
#include "KorBtWireApproximationOperator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "KelCg.h"
#include "KelCgFit.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorObjectDependency.h"

namespace {
// Rebuilds each wire of the input container with fewer edges, by sampling the old edges and
// fitting one curve to each smooth run of samples. perform_operation clears former results and
// calls approximate wire by wire. That method samples through edge_samples, cuts runs at sharp
// corners, fits each run and joins the new edges at shared vertices. A sample carries the index of
// its old edge, from which the dependencies are recorded. The sampled polygons stay in temporary_
// until get_temporary_objects hands them over or clear deletes them.
struct Sample {
  Kor3dPoint p;
  std::size_t edge;  // index of the old edge in the wire
};

// Consecutive samples that one new curve replaces. The length is summed over the chords, so a
// single sample has length 0.
struct Run {
  std::vector<Sample> samples;
  double length() const {
    double l = 0.0;
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) l += samples[i].p.distance(samples[i + 1].p);
    return l;
  }
};

// The edge's points in the direction the wire runs through it.
KorResult edge_samples(const KorBrEdge* edge, bool forward_in_wire, double chord, KorArray<Kor3dPoint>& out) {
  out.set_size(0);
  bool reversed = false;
  const KorCgCurve* curve = edge->geometry(&reversed);
  if (!curve) return KorResult::failure("KorBtWireApproximationOperator: an edge without curve");
  const KorInterval range = edge->range();
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve)) {
    out.append(curve->position(range.start()));
    for (std::size_t i = 0; i < polygon->n_points(); ++i) {
      const double t = polygon->get_param(i);
      // Strict at both ends, because the range's end positions are appended separately and a
      // corner lying there would be doubled.
      if (t > range.start() && t < range.end()) out.append(polygon->get_point(i));
    }
    out.append(curve->position(range.end()));
  } else {
    KorArray<double> params;
    // The resolution doubles until the deviation is within the chord. If 256 does not reach it,
    // the loop simply ends and the points are used without an error.
    for (int resolution = 2; resolution <= 256; resolution *= 2) {
      double deviation = 0.0;
      KorResult r = KelCgCrvApproxPlgn(curve, resolution, out, params, &range, &deviation);
      if (r.failed()) return r;
      if (deviation <= chord) break;
    }
  }
  // The points follow the curve. An edge reversed against its curve and a wire running backwards
  // through the edge each turn them once, and the two together cancel. So they are turned for
  // forward with reversed, or backward with not reversed.
  if (forward_in_wire == reversed) {
    KorArray<Kor3dPoint> turned;
    for (std::size_t i = out.size(); i-- > 0;) turned.append(out[i]);
    out.swap(turned);
  }
  return KorResult();
}

Kor3dVector chord_direction(const Kor3dPoint& a, const Kor3dPoint& b) {
  return (b - a).normalized();
}
}  // namespace

KorBtWireApproximationOperator::KorBtWireApproximationOperator(KorBrContainer* input, KorObjectDependency* recorder,
                                                               double model_resolution, double bend_angle,
                                                               double max_gap, KorGt::OperatorMode mode,
                                                               int transition_quality, double tolerance,
                                                               double precision)
    : KorGtOperator(model_resolution, bend_angle, max_gap, mode, tolerance, -1, 0.0,
                    static_cast<KorCg::TransitionQuality>(transition_quality), precision),
      input_(input),
      recorder_(recorder),
      transition_quality_(transition_quality),
      result_(new KorBtContainer()) {}

KorBtWireApproximationOperator::~KorBtWireApproximationOperator() {
  // clear uses result_, so it has to run before the delete.
  clear();
  delete result_;
}

void KorBtWireApproximationOperator::clear() {
  result_->clear();
  results_.clear();
  for (KorCgEntity* e : temporary_) delete e;
  temporary_.clear();
  qualities_.clear();
  // -1 means that no control point curve has been fitted yet; perform_operation tests for it
  // before it reports orders and segments.
  min_order_ = max_order_ = min_segments_ = max_segments_ = -1;
}

double KorBtWireApproximationOperator::get_resulting_max_deviation(const KorBrWire* wire) const {
  // Looked up by the wire that was made, not by the input wire. An unknown wire gives -1, which no
  // real deviation can be.
  for (const WireResult& r : results_)
    if (r.wire == wire) return r.deviation;
  return -1.0;
}

Kor3dPoint KorBtWireApproximationOperator::get_resulting_max_dev_position_on_result_wire(const KorBrWire* wire) const {
  for (const WireResult& r : results_)
    if (r.wire == wire) return r.position;
  return Kor3dPoint();
}

void KorBtWireApproximationOperator::get_temporary_objects(KorBrContainer* container) {
  if (!container) return;
  for (KorCgEntity* e : temporary_)
    if (container->add_member(e).failed()) delete e;
  temporary_.clear();
}

KorResult KorBtWireApproximationOperator::perform_operation() {
  clear();
  if (!input_) return KorResult::failure("KorBtWireApproximationOperator: no input container");
  double largest = 0.0;
  for (KorCgEntity* member : *input_) {
    const KorBrWire* wire = dynamic_cast<const KorBrWire*>(member);
    if (!wire) continue;
    KorBrWire* made = nullptr;
    double deviation = 0.0;
    Kor3dPoint position;
    KorResult r = approximate(wire, made, deviation, position);
    // One failed wire drops the wires made before it as well, so a failure never leaves a partial
    // result.
    if (r.failed() || !made) {
      delete made;
      result_->clear();
      results_.clear();
      return r.failed() ? r : KorResult::failure("KorBtWireApproximationOperator: no wire made");
    }
    result_->add_member(made);
    results_.push_back({made, deviation, position});
    largest = std::max(largest, deviation);
  }
  qualities_.set_g0_deviation(largest);
  if (min_order_ > 0) {
    qualities_.set_orders(min_order_, max_order_, min_order_, max_order_);
    qualities_.set_segments(min_segments_, max_segments_, min_segments_, max_segments_);
  }
  qualities_.set_curve_reparametrization(true);
  // Missing the tolerance is only a warning: the wires made and their deviations stay available.
  return largest > effective_tolerance() ? KorResult::warning("KorBtWireApproximationOperator: tolerance not met")
                                         : KorResult();
}

KorResult KorBtWireApproximationOperator::approximate(const KorBrWire* wire, KorBrWire*& result, double& deviation,
                                                      Kor3dPoint& position) {
  const double tolerance = effective_tolerance();
  int min_order = -1, max_order = -1;
  get_approximation_order(1, 0, min_order, max_order);
  if (max_order < 2) get_approximation_order(2, 0, min_order, max_order);
  // An order is the degree plus one, so a largest order of 6 gives degree 5. Cubic is the fallback
  // when neither query yields an order of at least 2.
  const int degree = max_order >= 2 ? max_order - 1 : 3;

  // Samples in wire order, cut into runs at the kept vertices: a vertex is
  // kept where the tangent turns by more than the bend angle beyond the turns
  // at the samples next to it (a traced polygon turns at every point).
  std::vector<Run> runs;
  auto turn = [](const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c) {
    const Kor3dVector u = chord_direction(a, b), v = chord_direction(b, c);
    // A chord without length has no direction and counts as no turn.
    return u.sq_length() > 0.0 && v.sq_length() > 0.0 ? u.angle(v) : 0.0;
  };
  for (std::size_t k = 0; k < wire->n_edges(); ++k) {
    const KorBrEdge* edge = wire->edge(k);
    if (!edge) continue;
    KorArray<Kor3dPoint> points;
    // Sampling may use a tenth of the tolerance, which leaves most of it to the fit.
    KorResult r = edge_samples(edge, wire->is_forward(k), 0.1 * tolerance, points);
    if (r.failed()) return r;
    if (points.size() < 2) continue;
    bool cut = runs.empty();
    if (!runs.empty()) {
      const std::vector<Sample>& before = runs.back().samples;
      const Kor3dPoint& last = before.back().p;
      if (last.distance(points[0]) > get_max_gap())
        return KorResult::failure("KorBtWireApproximationOperator: the wire has a gap above the largest gap");
      const std::size_t n = before.size();
      const double at = n >= 2 ? turn(before[n - 2].p, last, points[1]) : 0.0;
      const double previous = n >= 3 ? turn(before[n - 3].p, before[n - 2].p, last) : 0.0;
      const double next = points.size() >= 3 ? turn(points[0], points[1], points[2]) : 0.0;
      // With a bend angle of 0.1, a traced arc that turns by 0.2 at each point is not cut, as 0.2
      // is below 0.1 + 0.2. A corner of 1.57 between straight edges is, since its neighbours turn
      // by 0.
      cut = at > get_bend_angle() + std::max(previous, next);
    }
    if (cut) runs.push_back(Run());
    Run& run = runs.back();
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The joint of two edges in one run arrives twice. It is kept once and passes to the later
      // edge, so the fit gets no chord of length 0. After a cut the run is empty, so both runs
      // hold the joint.
      if (!run.samples.empty() && run.samples.back().p.distance(points[i]) <= 0.0) {
        run.samples.back().edge = k;
        continue;
      }
      run.samples.push_back({points[i], k});
    }
  }
  // Runs shorter than the model resolution join the run before them.
  for (std::size_t i = 1; i < runs.size();) {
    if (runs[i].length() < get_model_resolution()) {
      // The first sample is left out because it repeats the joint that ends the run before. i
      // stays put, so the run that moves up is measured next. The first run has none before it and
      // stays, however short.
      runs[i - 1].samples.insert(runs[i - 1].samples.end(), runs[i].samples.begin() + 1, runs[i].samples.end());
      runs.erase(runs.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  if (runs.empty()) return KorResult::failure("KorBtWireApproximationOperator: a wire without usable edges");

  const bool closed = wire->shape() == KorBrWire::Closed ||
                      (wire->start_vertex() && wire->start_vertex() == wire->end_vertex()) ||
                      runs.front().samples.front().p.distance(runs.back().samples.back().p) <= wire->vertex_tolerance();
  result = new KorBrWire(wire->vertex_tolerance());
  deviation = 0.0;
  // Starting at the first sample gives a valid position on the wire even if no fit deviates.
  position = runs.front().samples.front().p;
  KorBrVertex* first = new KorBrVertex(runs.front().samples.front().p);
  KorBrVertex* start = first;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    KorArray<Kor3dPoint> points;
    for (const Sample& s : run.samples) points.append(s.p);
    if (points.size() < 2) continue;
    KorCgCurve* curve = nullptr;
    double dev = 0.0, param = 0.0;
    Kor3dPoint at;
    // A fit through n points can have degree n - 1 at most, so a run of two points becomes a line
    // whatever degree was asked for.
    const int d = std::min<int>(degree, static_cast<int>(points.size()) - 1);
    KorResult r = KorGt_approximate_polygon(points, std::max(d, 1), curve, tolerance, dev, param, &at);
    if (r.failed() || !curve) {
      delete curve;
      // Only vertices that no edge uses are deleted directly. On the first run start and first are
      // the same vertex, and the comparison prevents a double delete.
      if (start != first && start->n_edges() == 0) delete start;
      if (first->n_edges() == 0) delete first;
      delete result;
      result = nullptr;
      return r.failed() ? r : KorResult::failure("KorBtWireApproximationOperator: no fit");
    }
    temporary_.push_back(new KorCgPolygon(points));
    if (dev > deviation) {
      deviation = dev;
      position = at;
    }
    const bool last = i + 1 == runs.size();
    // On a closed wire the last edge ends at the very vertex the first one starts from, so the
    // wire closes by its topology and not just by position.
    KorBrVertex* end = last && closed ? first : new KorBrVertex(points[points.size() - 1]);
    if (const auto* cp = dynamic_cast<const KorCgControlPointCurve*>(curve)) {
      const int order = cp->degree() + 1;
      // Segments lie between break points, so 4 of them give 3 segments.
      const int segments = std::max<int>(1, static_cast<int>(cp->basis().n_bp()) - 1);
      // The minimum needs the test for -1, which would otherwise win; the maximum passes it by
      // itself.
      min_order_ = min_order_ < 0 ? order : std::min(min_order_, order);
      max_order_ = std::max(max_order_, order);
      min_segments_ = min_segments_ < 0 ? segments : std::min(min_segments_, segments);
      max_segments_ = std::max(max_segments_, segments);
    }
    KorBrEdge* edge = new KorBrEdge(curve, curve->range(), false, start, end);
    result->add_edge(edge);
    if (recorder_) {
      // A set, so an old edge is recorded once per new edge however many samples it gave.
      std::set<std::size_t> sources;
      for (const Sample& s : run.samples) sources.insert(s.edge);
      for (std::size_t k : sources) recorder_->record_dependency(wire->edge(k), edge, KorObjectDependency::Generation);
    }
    // The next edge starts from this same vertex, which is what connects the new edges.
    start = end;
  }
  if (result->n_edges() == 0) {
    delete result;
    result = nullptr;
    if (first->n_edges() == 0) delete first;
    return KorResult::failure("KorBtWireApproximationOperator: nothing to fit");
  }
  result->evaluate_shape(false);
  return KorResult();
}
