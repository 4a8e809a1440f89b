// Shared steps of the topology operators: input and result models, uv fits.
#include "KorBtModelSupport.h"

#include "KelCgFit.h"
#include "KorBrContainer.h"
#include "KorBrEntity.h"
#include "KorBtCopyFactory.h"
#include "KorCgEntity.h"
#include "KorCgSplineCurve.h"

namespace korbt_detail {

KorResult copy_inputs(const KorArray<const KorCgEntity*>& entities, const KorArray<const char*>& names,
                      KorBrContainer* container) {
  if (!container) return KorResult::failure("get_input_model: no container");
  KorArray<const KorCgEntity*> originals;
  KorArray<const char*> labels;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    if (!entities[i]) continue;
    originals.append(entities[i]);
    labels.append(i < names.size() ? names[i] : "");
  }
  if (originals.empty()) return KorResult();
  // One run: the first entity is copied, the others ride along as related
  // entities, so that sub-entities shared between inputs stay shared.
  KorArray<const KorCgEntity*> related;
  for (std::size_t i = 1; i < originals.size(); ++i) related.append(originals[i]);
  KorBtCopyFactory copier;
  KorCgEntity* first = copier.make_copy(originals[0], &related);
  KorArray<KorCgEntity*> copies;
  copies.append(first);
  for (const KorCgEntity* c : related) copies.append(const_cast<KorCgEntity*>(c));
  KorResult result;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    KorCgEntity* c = copies[i];
    if (!c) {
      result = KorResult::failure("get_input_model: an input cannot be copied");
      continue;
    }
    c->set_name(KorString(labels[i]));
    if (container->is_member(c)) continue;  // an input given twice
    hold(c);
    container->add_member(c);
    release(c);
  }
  return result;
}

KorResult add_results(const KorArray<KorCgEntity*>& entities, KorBrContainer* container) {
  if (!container) return KorResult::failure("get_result_model: no container");
  for (KorCgEntity* e : entities)
    if (e && !container->is_member(e)) container->add_member(e);
  return KorResult();
}

void hold(const KorCgEntity* entity) {
  if (entity) entity->add_ref();
}

void release(const KorCgEntity* entity) {
  KorBr_release(entity);
}

KorResult copy_input(const KorCgEntity* entity, const char* name, KorBrContainer* container) {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(entity);
  names.append(name);
  return copy_inputs(inputs, names, container);
}

KorResult add_result(KorCgEntity* entity, KorBrContainer* container) {
  KorArray<KorCgEntity*> results;
  results.append(entity);
  return add_results(results, container);
}

KorCgSplineCurve* fit_uv_spline(const KorArray<Kor3dPoint>& uv_points, const KorArray<double>& params,
                                double uv_tolerance, double tol, int rounds,
                                const std::function<double(const KorCgSplineCurve&)>& measure, double& deviation) {
  KorCgSplineCurve* best = nullptr;
  double best_deviation = 0.0;
  for (int round = 0; round < rounds; ++round) {
    KorCgCurve* made = nullptr;
    double poly_dev = 0.0, at = 0.0;
    const KorResult r =
        KorGt_approximate_polygon(uv_points, 3, made, uv_tolerance, poly_dev, at, nullptr, nullptr, &params);
    auto* spline = dynamic_cast<KorCgSplineCurve*>(made);
    if (r.failed() || !spline) {
      delete made;
      break;
    }
    const double measured = measure(*spline);
    if (!best || measured < best_deviation) {
      delete best;
      best = spline;
      best_deviation = measured;
    } else {
      delete spline;
    }
    if (best_deviation <= tol) break;
    uv_tolerance *= 0.5;
  }
  if (best) deviation = best_deviation;
  return best;
}

}  // namespace korbt_detail
