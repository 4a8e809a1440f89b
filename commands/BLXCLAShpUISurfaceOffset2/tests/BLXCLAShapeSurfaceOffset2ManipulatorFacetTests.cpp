// The surface-offset command on a multi-selection (the switch
// "WKTR19HF10SurfaceOffset" set, read once per process, so the session runs in
// a new process of its own): three picked faces give three elements and three
// arrows at their centres; the invert button, a click and the context menus
// flip and align sides; the variable offset gives four labelled arrows per
// surface at its corners, spreads a distance, and the update meets the corner
// distances the arrows were dragged to.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "BLXCLAShpUISurfaceOffset2TestSupport.h"
#include "BLXFeaturePropertyBase.h"
#include "DRXGSMMultiSel.h"
#include "KorCgSurface.h"

namespace BLXSurfaceOffset2CmdTest {
namespace {

namespace A = BLXSurfaceOffset2Attributes;

std::vector<DRXSpecObject*> Elements(DRXBaseUnknown* multi) {
  std::vector<DRXSpecObject*> out;
  std::vector<DRXBaseUnknown_var> elements;
  if (DRXIGSMMultiSel_var m(multi); m && SUCCEEDED(m->GetElements(elements)))
    for (const auto& e : elements) out.push_back(BLXGetSpecObject(e));
  return out;
}

bool Flag(DRXSpecObject* element, int index, const GUID& component) {
  unsigned char value = 0;
  Access(element)->GetBoolAttrib(index, value, &component);
  return value != 0;
}

double Distance(DRXSpecObject* element, int index) {
  double value = -1.0;
  Access(element)->GetParmAttrib(index, value, &IID_BLXISurfaceOffset2Variable);
  return value;
}

// Distance from p to the nearest of the face's corners.
double ToNearestCorner(const KorCgSurface& face, const DRXMathPoint& p) {
  double best = 1e300;
  for (double u : {0.0, 1.0})
    for (double v : {0.0, 1.0}) {
      const Kor3dPoint c = face.position(KorUVPar(u, v));
      best = std::min(best, std::hypot(c.x() - p.GetX(), c.y() - p.GetY(), c.z() - p.GetZ()));
    }
  return best;
}

class MultiSelectionSession : public SessionFixture {
 protected:
  void WorkAMultiSelection();
  void ApplyUndoAndRedoOnThreeElements();
};

// Each Apply on the three elements succeeds and is one undo step: Undo after
// the Apply at 8 mm brings every element back to 5 mm, Redo to 8 mm, and the
// elements' results follow.
void MultiSelectionSession::ApplyUndoAndRedoOnThreeElements() {
  ASSERT_TRUE(StartFromWorkbench());
  DRXBaseUnknown_var multi(Command()->GiveMyFeature().get());
  ASSERT_TRUE(DRXIGSMMultiSel_var(multi.get()));
  for (double x : {20.0, 70.0, 120.0}) ASSERT_TRUE(session_->Pick(DRXMathPoint(x, 20, 100), DRXMathVector(0, 0, -1)));
  const std::vector<DRXSpecObject*> elements = Elements(multi.get());
  ASSERT_EQ(elements.size(), 3u);
  const KorBrContainer* faces[3] = {part_->Datum()->GetGeometry(), datums_[0]->GetGeometry(),
                                    datums_[1]->GetGeometry()};
  auto expect_all_at = [&](double d, const char* when) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(SharedDistance(elements[i]), d) << when << ", element " << i;
      ASSERT_EQ(elements[i]->Update(), S_OK) << when << ", element " << i;
      const KorCgSurface* base = FirstSurface(faces[i]);
      const KorCgSurface* result = FirstSurface(elements[i]->GetResult());
      ASSERT_TRUE(base && result) << when << ", element " << i;
      const KorUVPar middle((base->uv_min().u() + base->uv_max().u()) / 2,
                            (base->uv_min().v() + base->uv_max().v()) / 2);
      EXPECT_LT((result->position(middle) - KorCgTest_exact_offset(*base, middle, d)).length(), 1e-3)
          << when << ", element " << i;
    }
  };
  ASSERT_TRUE(session_->SetWidget("ParmSpinnerDistance", "5"));
  ASSERT_TRUE(session_->Apply()) << session_->GetLog().back();
  expect_all_at(5.0, "applied at 5");
  const int steps = DRXCommandEngine::GetUndoCount();
  ASSERT_TRUE(session_->SetWidget("ParmSpinnerDistance", "8"));
  ASSERT_TRUE(session_->Apply()) << session_->GetLog().back();
  EXPECT_EQ(DRXCommandEngine::GetUndoCount(), steps + 1);
  expect_all_at(8.0, "applied at 8");
  ASSERT_TRUE(session_->Undo());
  EXPECT_EQ(Text("ParmSpinnerDistance"), "5mm");
  expect_all_at(5.0, "undone");
  ASSERT_TRUE(session_->Redo());
  EXPECT_EQ(Text("ParmSpinnerDistance"), "8mm");
  expect_all_at(8.0, "redone");
  ASSERT_TRUE(session_->Ok()) << session_->GetLog().back();
  EXPECT_TRUE(session_->GetErrors().empty());
}

void MultiSelectionSession::WorkAMultiSelection() {
  ASSERT_TRUE(StartFromWorkbench());
  ASSERT_NE(Command(), nullptr);
  DRXBaseUnknown_var multi(Command()->GiveMyFeature().get());
  ASSERT_TRUE(DRXIGSMMultiSel_var(multi.get()));
  for (double x : {20.0, 70.0, 120.0}) ASSERT_TRUE(session_->Pick(DRXMathPoint(x, 20, 100), DRXMathVector(0, 0, -1)));
  std::vector<DRXSpecObject*> elements = Elements(multi.get());
  ASSERT_EQ(elements.size(), 3u);
  ASSERT_EQ(ArrowCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Arrow(i)->GetOrigin().GetX(), 20.0 + 50.0 * i, 2.0) << i;
    EXPECT_NEAR(Arrow(i)->GetOrigin().GetY(), 20.0, 2.0) << i;
    EXPECT_GT(Arrow(i)->GetDirection().GetZ(), 0.9) << i;
  }

  // The constant variant chosen again: it is active already, so the arrows
  // stay, and the panel's properties are still written.
  const BLXManipulator* first = Arrow(0);
  ASSERT_TRUE(session_->SetWidget("ComboBoxType", "0"));
  ASSERT_TRUE(session_->SetWidget("CheckButtonScaling", "1"));
  EXPECT_EQ(Arrow(0), first);
  unsigned char scaled = 0;
  ASSERT_EQ(BLXIPropertyAccess_var(multi.get())->GetBoolProperty(2, scaled), S_OK);
  EXPECT_EQ(scaled, 1);
  ASSERT_TRUE(session_->SetWidget("CheckButtonScaling", "0"));

  // The invert button flips every side (and applies); twice restores them.
  ASSERT_TRUE(session_->SetWidget("PushButtonInvert", ""));
  for (DRXSpecObject* e : elements) EXPECT_TRUE(Flag(e, A::OffsetInvertFlagConstant, IID_BLXISurfaceOffset2));
  EXPECT_LT(Arrow(0)->GetDirection().GetZ(), -0.9);  // the arrows follow
  ASSERT_TRUE(session_->SetWidget("PushButtonInvert", ""));
  for (DRXSpecObject* e : elements) EXPECT_FALSE(Flag(e, A::OffsetInvertFlagConstant, IID_BLXISurfaceOffset2));
  // A click flips one.
  ASSERT_TRUE(session_->Click(1));
  EXPECT_FALSE(Flag(elements[0], A::OffsetInvertFlagConstant, IID_BLXISurfaceOffset2));
  EXPECT_TRUE(Flag(elements[1], A::OffsetInvertFlagConstant, IID_BLXISurfaceOffset2));
  EXPECT_FALSE(Flag(elements[2], A::OffsetInvertFlagConstant, IID_BLXISurfaceOffset2));
  // "AlignAllToThis" on arrow 1 gives its side to all.
  ASSERT_TRUE(session_->Menu(1, 3));
  for (DRXSpecObject* e : elements) EXPECT_TRUE(Flag(e, A::OffsetInvertFlagConstant, IID_BLXISurfaceOffset2));

  // The variable offset: variant 2, twelve labelled arrows at the corners.
  ASSERT_TRUE(session_->SetWidget("ComboBoxType", "1"));
  BLXIMatrixConfiguration_var configuration(multi.get());
  DRXBaseUnknown_var active;
  ASSERT_TRUE(configuration);
  ASSERT_EQ(configuration->GetElement(active, 0), S_OK);
  EXPECT_STREQ(BLXGetSpecObject(active)->GetInstanceLateType(), "BLXSurfaceOffset2VariableLT");
  elements = Elements(multi.get());
  ASSERT_EQ(elements.size(), 3u);
  for (DRXSpecObject* e : elements) EXPECT_STREQ(e->GetInstanceLateType(), "BLXSurfaceOffset2VariableLT");
  ASSERT_EQ(ArrowCount(), 12);
  const KorBrContainer* faces[3] = {part_->Datum()->GetGeometry(), datums_[0]->GetGeometry(),
                                    datums_[1]->GetGeometry()};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(Arrow(i)->GetLabel(), "(" + std::to_string(i % 4 + 1) + ") ");
    EXPECT_LT(ToNearestCorner(*FirstSurface(faces[i / 4]), Arrow(i)->GetOrigin()), 1e-6) << i;
  }
  // A click on arrow 6 flips the third corner of the second surface.
  ASSERT_TRUE(session_->Click(6));
  for (int e = 0; e < 3; ++e)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(Flag(elements[e], c, IID_BLXISurfaceOffset2Variable), e == 1 && c == 2) << e << " " << c;
  // Arrow 5 dragged to 3 mm, then spread over every corner of every surface.
  ASSERT_TRUE(session_->Drag(5, 3.0, 1));
  EXPECT_DOUBLE_EQ(Distance(elements[1], 1), 3.0);
  ASSERT_TRUE(session_->Menu(5, 1));
  for (DRXSpecObject* e : elements)
    for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(Distance(e, c), 3.0);

  // The first surface's corners dragged to 1 to 4 mm: the update meets them.
  for (int c = 0; c < 4; ++c) ASSERT_TRUE(session_->Drag(c, 1.0 + c, 1));
  ASSERT_TRUE(session_->Ok());
  // A double-click on the multi-selection reopens it with its twelve arrows.
  ASSERT_TRUE(session_->Edit(multi.get())) << session_->GetLog().back();
  ASSERT_NE(Command(), nullptr);
  EXPECT_EQ(Command()->GiveMyFeature().get(), multi.get());
  EXPECT_EQ(ArrowCount(), 12);
  ASSERT_TRUE(session_->Ok());
  EXPECT_TRUE(session_->GetErrors().empty());
  ASSERT_EQ(part_->Model()->Update(), S_OK);
  const KorCgSurface* base = FirstSurface(faces[0]);
  const KorCgSurface* result = FirstSurface(elements[0]->GetResult());
  ASSERT_TRUE(base && result);
  const KorUVPar lo = base->uv_min(), hi = base->uv_max();
  const KorUVPar at[4] = {lo, KorUVPar(hi.u(), lo.v()), KorUVPar(lo.u(), hi.v()), hi};
  for (int c = 0; c < 4; ++c) {
    const Kor3dPoint exact = KorCgTest_exact_offset(*base, at[c], 1.0 + c);
    EXPECT_LT((result->position(at[c]) - exact).length(), 1e-3) << "corner " << c + 1;
  }
}

class VariableArrows : public SessionFixture {};

TEST_F(VariableArrows, AreNotPlacedWhenTheVariablePreviewHasNoDirection) {
  ASSERT_TRUE(StartFromWorkbench());
  ASSERT_TRUE(PickDatumFace());
  ASSERT_TRUE(session_->SetWidget("ComboBoxType", "1"));
  EXPECT_TRUE(Arrow(2)->IsShown());  // the normals show by default
  ASSERT_TRUE(session_->SetWidget("CheckButtonDisplayNormals", "0"));
  ASSERT_EQ(ArrowCount(), 4);
  const DRXMathPoint placed = Arrow(2)->GetOrigin();
  EXPECT_LT(ToNearestCorner(*FirstSurface(part_->Datum()->GetGeometry()), placed), 1e-6);
  EXPECT_FALSE(Arrow(2)->IsShown());
  BLXListOfSpecObj elements;
  Access(BLXGetSpecObject(Command()->GiveMyFeature().get()))
      ->GetListOfSpecObjAttrib(A::SurfacesVariable, elements, &IID_BLXISurfaceOffset2Main, 1);
  ASSERT_EQ(elements.size(), 1u);
  ASSERT_EQ(Access(BLXGetSpecObject(elements[0]))
                ->SetSpecObjAttrib(A::BoundaryUDirection, nullptr, &IID_BLXISurfaceOffset2Variable),
            S_OK);
  ASSERT_TRUE(session_->SetWidget("CheckButtonDisplayNormals", "1"));  // a preview places the arrows again
  ASSERT_EQ(ArrowCount(), 4);
  EXPECT_EQ(Arrow(2)->GetOrigin(), placed);
  EXPECT_FALSE(Arrow(2)->IsShown());  // not placed: the show mode stays
}

TEST_F(MultiSelectionSession, ThreeFacesGiveThreeElementsWorkedByArrowsAndMenus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("WKTR19HF10SurfaceOffset", "1", 1);
        AddFaces();
        WorkAMultiSelection();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(MultiSelectionSession, ApplyIsOneUndoStepOnEveryElement) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("WKTR19HF10SurfaceOffset", "1", 1);
        AddFaces();
        ApplyUndoAndRedoOnThreeElements();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace BLXSurfaceOffset2CmdTest
