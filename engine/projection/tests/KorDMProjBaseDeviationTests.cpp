// The deviation of objects from the projection objects: curves, surfaces and
// scan meshes measured against reference surfaces, the sign of the distance,
// and what the measurement draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMProjDiagOptions.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorSbQrtBSpline.h"
#include "KorScAttrib.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

KorDMParam::Proj projdev_record(int type) {
  return KorDMParam::Proj(type, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir());
}

// A flat bicubic spline surface on z = height over [x0, x1] x [y0, y1]; with
// `flipped` u runs along y, so that the normal points down.
KorCgSplineSurface* projdev_flat(double x0, double x1, double y0, double y1, double height, bool flipped = false) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
  const std::size_t n = basis.n_coeff();
  KorArray<Kor3dPoint> pts;
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i) {
      const double a = static_cast<double>(i) / (n - 1);
      const double b = static_cast<double>(j) / (n - 1);
      pts.append(flipped ? Kor3dPoint(x0 + (x1 - x0) * b, y0 + (y1 - y0) * a, height)
                         : Kor3dPoint(x0 + (x1 - x0) * a, y0 + (y1 - y0) * b, height));
    }
  return new KorCgSplineSurface(basis, basis, pts, nullptr, true);
}

// A planar cubic wave in z = height running along x over [0, 4].
KorCgSplineCurve* projdev_wave(double height) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 4.0), 4, 1);
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(4.0 * i / (basis.n_coeff() - 1), (i % 2 ? 0.8 : -0.8), height));
  return new KorCgSplineCurve(basis, points);
}

KorDMProjDiagOptions projdev_options(bool max, bool every, bool coloured = false) {
  KorDMProjDiagOptions options;
  options.flags[0] = max;
  options.flags[1] = every;
  options.flags[5] = coloured;
  options.values[2] = 1.0;
  options.values[3] = 1.0;
  return options;
}

// A base with a view and the objects of a test, freed at the end.
struct ProjDevScene {
  KorDiDraw view;
  KorDMProjBase base{nullptr};
  std::vector<KorDMObject*> objects;
  explicit ProjDevScene(int type) {
    base.set_parameter(projdev_record(type));
    base.attach_view(&view);
    base.set_view_level(1);
  }
  ~ProjDevScene() {
    for (KorDMObject* o : objects) {
      base.remove_proj_object(o, true);
      if (KorDMProjDiag* d = o->get_proj_diag()) d->clear_display(&view);
      o->delete_object(false);
    }
  }
  KorDMObject* add(KorCgEntity* entity, bool reference) {
    auto* object = new KorDMObject(entity, nullptr);
    objects.push_back(object);
    if (reference) EXPECT_TRUE(base.add_proj_object(object, true));
    return object;
  }
  // The recorded item of a diagnosis slot (null when the slot shows nothing).
  const KorDiRecordedItem* slot(KorDMObject* object, std::size_t k) const {
    const KorDMProjDiag* d = object->get_proj_diag();
    if (!d || k >= d->get_item_keys().size()) return nullptr;
    return view.find(d->get_item_keys()[k]);
  }
};

}  // namespace

TEST(KorDMProjBaseDeviation, ACurveHalfAUnitAboveAPlaneIsHalfAUnitAwayAtEverySample) {
  ProjDevScene scene(2);
  scene.add(projdev_flat(-1, 5, -2, 2, 0.0), true);
  KorCgSplineCurve* wave = projdev_wave(0.5);
  const std::unique_ptr<KorCgSplineCurve> copy(wave->clone());
  KorDMObject* curve = scene.add(wave, false);

  ASSERT_TRUE(scene.base.compute_deviation(curve, projdev_options(true, false)));
  const KorDMProjDiag* d = curve->get_proj_diag();
  ASSERT_EQ(d->get_number_points(), 20);  // one span between the curve's two ends: 19 steps
  for (int i = 0; i < d->get_number_points(); ++i) {
    const auto* par = dynamic_cast<const KorDMCurvePar*>(d->get_parameter(i));
    ASSERT_NE(par, nullptr);
    const Kor3dPoint s = copy->position(par->get_param());
    EXPECT_LT(d->get_orig_point(i).distance(s), 1e-12) << i;
    EXPECT_LT(d->get_proj_point(i).distance(Kor3dPoint(s.x(), s.y(), 0.0)), 1e-7) << i;
    EXPECT_NEAR(d->get_distance(i), 0.5, 1e-7) << i;
    EXPECT_TRUE(d->is_projected(i)) << i;
  }
  EXPECT_NEAR(d->get_max_error(), 0.5, 1e-7);
  const KorDiRecordedItem* label = scene.slot(curve, 2);
  ASSERT_NE(label, nullptr);
  const auto* text = label->content_as<KorDi3dStringArrayItem>();
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->strings().size(), 1u);
  EXPECT_EQ(std::string(text->strings()[0].c_str()), " 3D:0.5000");
}
