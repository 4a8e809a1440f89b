// Shared helpers of the head-impact command tests: a part with a sphere of
// radius 10 about (0, 0, 20) (the object to diagnose) and two planar squares
// in z = 0 of sides 4 and 30 (objects with a distance of their own), designer
// sessions that start the command from its workbench header in a layout whose
// view shows textures or not, and the head-impact operator run directly.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BLXCLACfgAddin.h"
#include "BLXCLADiagHeadImpactCmd.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXDiagFunctions.h"
#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureBuildBase.h"
#include "BLXIDiagHeadImpactOperator.h"
#include "BLXIGSMMultiSel.h"
#include "BLXOwnCommandDefinitions.h"
#include "BLXPatchFromCurvesSubCommands.h"
#include "BLXPrepareSurfaceSubCmd.h"
#include "DRXDesignerSession.h"
#include "DRXObjectModeler.h"
#include "DRXPartModel.h"
#include "DRXSoftwareConfiguration.h"
#include "DRXViewer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "ScTesselationFactory.h"

namespace BLXHeadImpactTest {

namespace H = BLXDiagHeadImpactAttributes;

class Part {
 public:
  Part() : document_(DRXAdopt(new DRXDocument("Part1"))) {
    model_ = DRXGetPartModel(document_);
    sphere_ = Datum(KorBrTest_make_shell(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(0, 0, 20), 10.0), true)));
    small_ = Datum(KorBrTest_make_shell(KorBrTest_make_planar_square(4.0)));
    large_ = Datum(KorBrTest_make_shell(KorBrTest_make_planar_square(30.0)));
  }
  DRXDocument* Document() const { return document_; }
  DRXPartModel* Model() const { return model_; }
  DRXSpecObject* Sphere() const { return sphere_; }
  DRXSpecObject* Small() const { return small_; }
  DRXSpecObject* Large() const { return large_; }
  DRXSpecObject* Datum(KorCgEntity* entity) {
    DRXBody* body = document_->AddBody("Datum");
    body->AddMember(entity);
    return model_->CreateDatum(body);
  }

 private:
  DRX_var<DRXDocument> document_;
  DRXPartModel* model_ = nullptr;
  DRXSpecObject *sphere_ = nullptr, *small_ = nullptr, *large_ = nullptr;
};

inline BLXIAttributeAccess_var Access(DRXBaseUnknown* feature) {
  return BLXIAttributeAccess_var(feature);
}

// A current layout whose view shows textures or not; put back at the end.
class Layout {
 public:
  explicit Layout(bool textures) {
    layout_.GetCurrentWindow()->GetViewer()->SetViewMode(8, textures);
    DRXFrmLayout::SetCurrentLayout(&layout_);
  }
  ~Layout() { DRXFrmLayout::SetCurrentLayout(nullptr); }
  DRXFrmLayout& Get() { return layout_; }

 private:
  DRXFrmLayout layout_;
};

// Starts the command from a workbench header (creation).
inline BLXCLADiagHeadImpactCmd* StartCommand(DRXDesignerSession& session) {
  static BLXWorkBenchContainerItem container("HeadImpactTests", DRXUnicodeString("HeadImpactTests"));
  BLXWorkBenchCommandItem* item =
      container.AddCommand("BLXCLADiagHeadImpactCmd", new BLXCLADiagHeadImpactDef(DRXISpecObject_var()));
  if (!session.Start("head impact", [item] { return item->GetHeader().Start(); })) return nullptr;
  return dynamic_cast<BLXCLADiagHeadImpactCmd*>(session.GetRunningCommand());
}

// Enters the selection state named after selector `name` and picks `object`.
inline bool PickIn(DRXDesignerSession& session, BLXCLADiagHeadImpactCmd* command, const char* name,
                   DRXSpecObject* object) {
  BLXSelectionState* state = command->GetSelectionStateHandler().FindSelectionState(name);
  if (!state) return false;
  command->GetSelectionStateHandler().ChangeToSelectionState(state);
  return session.Select(static_cast<DRXBaseUnknown*>(object));
}

inline std::vector<double> Distances(DRXBaseUnknown* feature, int list) {
  BLXListOfDouble values;
  EXPECT_EQ(Access(feature)->GetListOfParmAttrib(list, values, nullptr), S_OK);
  return values;
}

// The distances within 1e-9 mm (they are held in m).
inline ::testing::AssertionResult DistancesAre(DRXBaseUnknown* feature, int list, const std::vector<double>& expected) {
  const std::vector<double> read = Distances(feature, list);
  bool same = read.size() == expected.size();
  for (std::size_t i = 0; same && i < read.size(); ++i) same = std::fabs(read[i] - expected[i]) < 1e-9;
  if (same) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "distances";
  for (double d : read) failure << " " << d;
  return failure;
}

inline std::vector<int> Ints(DRXBaseUnknown* feature, int list) {
  BLXListOfInt values;
  EXPECT_EQ(Access(feature)->GetListOfIntAttrib(list, values, nullptr), S_OK);
  return values;
}

// The vertex values of the head-impact operator run directly on the part's
// geometry: the sphere, the two squares as separate objects with their
// distances and orientation flags, the default options.
inline std::vector<double> DirectVertexValues(const Part& part, const std::vector<double>& distances,
                                              const std::vector<int>& flags) {
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  DRXTopData topData(configuration);
  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRXGeoFactory_var f(factory);
  BLXITopologicalOperator_var base;
  if (FAILED(BLXCreateTopologicalOperator(IID_BLXIDiagHeadImpactOperator, base, f, &topData)) || !base) return {};
  BLXIDiagHeadImpactOperator_var op(base.get());
  op->SetObject(BLXFeatureBuildBase::GetBodyFromSpecObj(static_cast<DRXBaseUnknown*>(part.Sphere()), f));
  DRXListValBLXBody_var separate;
  separate.Append(BLXFeatureBuildBase::GetBodyFromSpecObj(static_cast<DRXBaseUnknown*>(part.Small()), f));
  separate.Append(BLXFeatureBuildBase::GetBodyFromSpecObj(static_cast<DRXBaseUnknown*>(part.Large()), f));
  op->SetSeparateObjects(separate);
  op->SetSeparateParamEnabled(1);
  DRXRawColldouble values;
  for (double d : distances) values.Append(d);
  op->SetSeparateParams(values);
  DRXRawCollint orientation;
  for (int flag : flags) orientation.Append(flag);
  op->SetInvertSeparateNormalFlags(orientation);
  op->SetLength(10.0);
  op->SetTolerance(0.1);
  op->SetRadius(80.0);
  op->SetCurvatureRadius(10.0);
  if (base->Run() != 0) return {};
  std::vector<double> out;
  for (double v : op->GetVertexCurvatures()) out.push_back(v);
  return out;
}

// A command started on the part in a view with textures, the sphere picked as
// its object.
struct HeadImpactRun {
  Part part;
  Layout layout{true};
  DRXDesignerSession session{part.Document()};
  BLXCLADiagHeadImpactCmd* command = nullptr;

  bool StartOnTheSphere() {
    command = StartCommand(session);
    return command && PickIn(session, command, "ObjectSelSet", part.Sphere());
  }
  DRXBaseUnknown* Feature() { return command->GiveMyFeature().get(); }
  BLXUIFacet* Facet(BLXFacetsAccess::Slot slot) { return command->GetFacetsAccess()->Get(slot); }
};

class HeadImpactSession : public ::testing::Test {
 protected:
  void SetUp() override { BLXWarningDialog::ClearShown(); }
  void TearDown() override {
    DRXCommandEngine::Reset();
    BLXWarningDialog::ClearShown();
  }
};

}  // namespace BLXHeadImpactTest
