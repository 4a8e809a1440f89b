// Shared helpers of the patch-from-curves command tests: the part of the
// feature model's tests (a doubly curved support face and four datum curves
// along its boundary, v = 0, u = 1, v = 1, u = 0: a closed loop), designer
// sessions that start the command from its workbench header, and independent
// sampling of a patch against a curve.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BLXCLACfgAddin.h"
#include "BLXCLAShapePatchFromCurves2Cmd.h"
#include "BLXCLAShpMdlPatchFromCurves2.h"
#include "BLXOwnCommandDefinitions.h"
#include "BLXPatchFromCurves2TestSupport.h"
#include "BLXPatchFromCurvesSubCommands.h"
#include "DRXDesignerSession.h"
#include "DRXError.h"
#include "DRXObjectModeler.h"
#include "DRXPartModel.h"
#include "KorBrEdge.h"
#include "KorCgCurve.h"
#include "KorCgTestContinuity.h"

namespace BLXPfcCommandTest {

namespace A = BLXPatchFromCurves2Attributes;

// The part of the feature model's tests: the support face and the four
// boundary curves.
using Part = BLXPatchFromCurves2Test::Part;

// The patch-from-curves features of the part.
inline std::vector<DRXSpecObject*> Patches(const Part& part) {
  std::vector<DRXSpecObject*> found;
  for (const DRXSpecObject_var& object : part.Model()->GetObjects())
    if (BLXIAttributeAccess_var access{static_cast<DRXBaseUnknown*>(object.get())}) {
      const GUID* major = nullptr;
      if (SUCCEEDED(access->GetMajorComponentId(major)) && major && *major == IID_BLXIPatchFromCurves2)
        found.push_back(object.get());
    }
  return found;
}

// Starts the command from a workbench header: creation without a feature,
// edition of `feature`.
inline BLXCLAShapePatchFromCurves2Cmd* StartCommand(DRXDesignerSession& session, DRXSpecObject* feature = nullptr) {
  static BLXWorkBenchContainerItem container("PfcTests", DRXUnicodeString("PfcTests"));
  BLXWorkBenchCommandItem* item = container.AddCommand(
      "BLXCLAShapePatchFromCurves2Cmd",
      new BLXCLAShapePatchFromCurves2Def(feature ? DRXISpecObject_var(static_cast<DRXBaseUnknown*>(feature))
                                                 : DRXISpecObject_var()));
  if (!session.Start("patch from curves", [item] { return item->GetHeader().Start(); })) return nullptr;
  return dynamic_cast<BLXCLAShapePatchFromCurves2Cmd*>(session.GetRunningCommand());
}

// Enters the selection state named after selector `name` and picks `object`.
inline bool PickIn(DRXDesignerSession& session, BLXCLAShapePatchFromCurves2Cmd* command, const char* name,
                   DRXSpecObject* object) {
  BLXSelectionState* state = command->GetSelectionStateHandler().FindSelectionState(name);
  if (!state) return false;
  command->GetSelectionStateHandler().ChangeToSelectionState(state);
  return session.Select(static_cast<DRXBaseUnknown*>(object));
}

using BLXPatchFromCurves2Test::Access;

inline int IntAttrib(DRXSpecObject* feature, int index) {
  int value = -99;
  EXPECT_EQ(Access(feature)->GetIntAttrib(index, value, nullptr), S_OK);
  return value;
}

inline double ParmAttrib(DRXSpecObject* feature, int index) {
  double value = -1.0;
  EXPECT_EQ(Access(feature)->GetParmAttrib(index, value, nullptr), S_OK);
  return value;
}

inline const KorCgSurface* ResultSurface(const DRXSpecObject* feature) {
  std::vector<const KorBrEntity*> faces;
  DRXListCells(feature->GetResult(), 0, faces);
  return faces.size() == 1 ? static_cast<const KorBrFace*>(faces[0])->geometry() : nullptr;
}

// Largest distance (mm) of 33 points of the datum's curve from the surface.
inline double CurveToSurface(const DRXSpecObject* datum, const KorCgSurface& surface) {
  std::vector<const KorBrEntity*> edges;
  DRXListCells(datum->GetGeometry(), 1, edges);
  if (edges.empty()) return 1e300;
  const KorCgCurve& curve = *static_cast<const KorBrEdge*>(edges[0])->geometry();
  double worst = 0.0;
  for (int k = 0; k <= 32; ++k) {
    const double t = curve.start_param() + (curve.end_param() - curve.start_param()) * k / 32.0;
    const Kor3dPoint p = curve.position(t);
    worst = std::max(worst, (surface.position(KorCgTest_closest_uv(surface, p)) - p).length());
  }
  return worst;
}

template <class T>
T* SubCommand(BLXCLAShapePatchFromCurves2Cmd* command, int id) {
  return dynamic_cast<T*>(command->GetSubCommandHandler()->GetSubCommandByID(id));
}

class CommandSession : public ::testing::Test {
 protected:
  void TearDown() override { DRXCommandEngine::Reset(); }
};

}  // namespace BLXPfcCommandTest
