// Edge stripes of an untrimmed surface: the chain of a side, the sampling of
// the side's basis, an empty chain, the rows joined at an update and clones.
#include <gtest/gtest.h>

#include <memory>

#include "KorAssertionRecorder.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMStripe.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAttribs.h"
#include "KorDiDraw.h"
#include "KorSb.h"
#include "KorScMesh.h"

namespace {

// This fixture keeps one surface in a topology of its own. The destructor body runs while topo is
// still alive, so the object can be taken out of the topology before it is deleted.
struct StripeSurface {
  KorDMTopo topo;
  KorDMObject* object = nullptr;
  StripeSurface() {
    topo.set_parameter(KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false,
                                        false, false, false, 28, 24, 11, 19));
    topo.connect_all(1, 1, 1, 1, nullptr);
    // Simple inner knots give breakpoints + degree - 1 coefficients: 5 + 3 - 1 = 7 in u and 3 + 2
    // - 1 = 4 in v. Because the two bases differ, a stripe sampled on the wrong one would be
    // noticed.
    const KorSbQrtBSpline bu(3, KorInterval(0.0, 1.0), 5, 1);  // 7 coefficients
    const KorSbQrtBSpline bv(2, KorInterval(0.0, 2.0), 3, 1);  // 4 coefficients
    KorArray<Kor3dPoint> pts;
    for (std::size_t j = 0; j < bv.n_coeff(); ++j)
      for (std::size_t i = 0; i < bu.n_coeff(); ++i) pts.append(Kor3dPoint(1.0 * i, 1.0 * j, 0.1 * i * j));
    KorCgEntity* e = new KorCgSplineSurface(bu, bv, pts, nullptr, true);
    object = new KorDMObject(e, nullptr);
    topo.add_object(object, false);
  }
  ~StripeSurface() {
    topo.remove_object(object, false);
    object->delete_object(false);
  }
  // The topology holds a single object, so the first mesh face is this surface's. Its edges 0 to 3
  // correspond to the stripe sides 1 to 4.
  KorScFace* face() { return topo.surface_topo()->first_face(); }
};

}  // namespace

TEST(KorDMStripe, ASideOfASurfaceIsAChainOfOneEdgeSampledOnItsBasis) {
  StripeSurface s;
  for (int side = 1; side <= 4; ++side) {
    const KorDMStripe stripe(s.face(), s.object, side, nullptr, nullptr, 1);
    ASSERT_EQ(stripe.edges().size(), 1u) << side;
    EXPECT_FALSE(stripe.reversed()[0]);
    EXPECT_TRUE(stripe.object_is_first()[0]);
    // Sides 1 and 3 run along u, sides 2 and 4 along v. The basis is handed over to the caller,
    // hence the unique_ptr.
    std::unique_ptr<KorSbQrtBSpline> basis(side == 1 || side == 3 ? base_u(s.object->get_working_entity())
                                                                  : base_v(s.object->get_working_entity()));
    KorArray<double> expected;
    korsb_approx_param(*basis, expected, 1);
    EXPECT_EQ(stripe.sample_params(), expected) << side;
    EXPECT_EQ(stripe.sample_edge().size(), expected.size());
    // Local parameters run over the edge from its chain start: sides 3 and 4 run backwards.
    const double first_local = stripe.sample_local()[0];
    // Samples are ordered by the basis parameter. On sides 3 and 4 the edge runs against it, so
    // the first sample sits at the edge's end, local parameter 1.
    EXPECT_NEAR(first_local, side <= 2 ? 0.0 : 1.0, 1e-15) << side;
    // Construction only collects the chain and samples; -1 says that no row has been joined until
    // update() runs.
    EXPECT_EQ(stripe.highest_row(), -1);
  }
}

TEST(KorDMStripe, AnEmptyChainIsReportedAndKeepsNoSamples) {
  KorAssertionRecorder recorder;
  StripeSurface s;
  // Sides 1 to 4 are the natural ones, and 5 matches no edge of this untrimmed surface.
  // Construction and update each report the empty chain under their own number, and both leave the
  // stripe usable.
  KorDMStripe stripe(s.face(), s.object, 5, nullptr, nullptr, 1);
  EXPECT_TRUE(stripe.edges().empty());
  EXPECT_TRUE(stripe.sample_params().empty());
  EXPECT_TRUE(recorder.contains("kordmtopo_utils", 2611));
  stripe.update(false);
  EXPECT_TRUE(recorder.contains("kordmtopo_utils", 2702));
  EXPECT_EQ(stripe.highest_row(), -1);
}

TEST(KorDMStripe, AnUpdateJoinsTheSettledRowsAndACloneOwnsItsOwn) {
  StripeSurface s;
  KorDMSrfCont& r = dynamic_cast<KorDMSrfContAttrib*>(s.face()->edge(1)->attribute())->srf_cont();
  // Two settled levels mean rows 0 and 1, so the highest row after the update is 1.
  r.work_data.level_done1 = 2;
  KorDMStripe stripe(s.face(), s.object, 2, nullptr, nullptr, 1);
  stripe.update(false);
  EXPECT_EQ(stripe.highest_row(), 1);
  ASSERT_NE(stripe.curve(0), nullptr);
  // Row 0 is the u-max edge: the strip at a sample's strip parameter is the surface at its parameter.
  const auto* surface = static_cast<const KorCgSurface*>(s.object->get_working_entity());
  for (std::size_t i = 0; i < stripe.sample_params().size(); ++i) {
    KorCgSurfaceJet jet;
    // Samples carry two parameters under the same index: the strip parameter for the joined rows
    // and the basis parameter for the surface. Evaluating each with its own must give the same
    // point on u = 1.
    ASSERT_TRUE(stripe.evaluate_surface_jet(stripe.sample_strip_params()[i], 0, jet));
    EXPECT_NEAR(jet.position().distance(surface->position(KorUVPar(1.0, stripe.sample_params()[i]))), 0.0, 1e-12);
  }
  std::unique_ptr<KorDMStripe> copy(stripe.clone());
  // Different curve pointers show that the clone has its own rows, so either stripe can be
  // destroyed first.
  EXPECT_NE(copy->curve(0), stripe.curve(0));
  EXPECT_EQ(copy->sample_params(), stripe.sample_params());
  EXPECT_EQ(copy->highest_row(), 1);
}

TEST(KorDMStripe, RowsAreShownAtViewLevelTwoAfterAnUpdateOfTheFirstSlotOnly) {
  StripeSurface s;
  KorDMSrfCont& r = dynamic_cast<KorDMSrfContAttrib*>(s.face()->edge(0)->attribute())->srf_cont();
  // Three settled levels give rows 0, 1 and 2, hence the three display items expected below.
  r.work_data.level_done1 = 3;
  KorDiDraw view;
  {
    // The stripe lives in an inner block so that its destructor runs while view still exists and
    // the item count can be checked afterwards.
    KorDMStripe stripe(s.face(), s.object, 1, nullptr, &view, 2);
    stripe.update(true);  // the second slot never draws
    EXPECT_EQ(stripe.n_shown_rows(), 0);
    stripe.update(false);
    EXPECT_EQ(stripe.n_shown_rows(), 3);
    EXPECT_EQ(view.n_items(), 3u);
    std::unique_ptr<KorDMStripe> copy(stripe.clone());
    EXPECT_EQ(copy->n_shown_rows(), 0);  // a clone shares no display item
    copy.reset();
    // Destroying the clone must not take the original's items out of the view.
    EXPECT_EQ(view.n_items(), 3u);
    stripe.set_view_info(&view, 2);  // removes the rows until the next update
    EXPECT_EQ(stripe.n_shown_rows(), 0);
    EXPECT_EQ(view.n_items(), 0u);
    stripe.update(false);
    EXPECT_EQ(view.n_items(), 3u);
  }
  EXPECT_EQ(view.n_items(), 0u);  // gone with the stripe
  KorDMStripe hidden(s.face(), s.object, 1, nullptr, &view, 1);
  hidden.update(false);
  EXPECT_EQ(view.n_items(), 0u);  // level 1 shows no rows
}
