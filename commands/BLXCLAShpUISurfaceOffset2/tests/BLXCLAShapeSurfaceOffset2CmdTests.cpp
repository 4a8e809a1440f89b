// The surface-offset command end to end in designer sessions: created from
// the workbench on a picked face with a typed distance, the feature's result
// lies at that distance (sampled independently) with the operator's own
// deviation, shown by the result sub-command; reopened by a double-click it
// shows the distance and an arrow on the face along its normal; a drag
// applies, undo and redo step between the results, Cancel leaves the last
// result, and the saved part rebuilds the same surface.
#include <cmath>
#include <cstdio>

#include <functional>
#include <sstream>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXCLAShpUISurfaceOffset2TestSupport.h"
#include "DRXSessionScript.h"
#include "KorCgSurface.h"

namespace BLXSurfaceOffset2CmdTest {
namespace {

namespace A = BLXSurfaceOffset2Attributes;

// The first element of a main feature (its constant sub-feature), or null.
DRXSpecObject* FirstElement(DRXSpecObject* main) {
  BLXListOfSpecObj elements;
  if (!main || FAILED(Access(main)->GetListOfSpecObjAttrib(A::Surfaces, elements, &IID_BLXISurfaceOffset2Main, 1)) ||
      elements.empty())
    return nullptr;
  return BLXGetSpecObject(elements.front());
}

// Largest distance of the element's result from the exact offset of the datum
// face by d, on a 9 x 9 grid matched by parameter.
double MeasuredOffsetError(DRXSpecObject* main, DRXSpecObject* datum, double d) {
  return OffsetError(FirstElement(main), datum, d);
}

double ReadDeviation(DRXSpecObject* feature, int index, const GUID* component) {
  double value = -1.0;
  Access(feature)->GetParmAttrib(index, value, component);
  return value;
}

std::string NumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

class SurfaceOffset2CommandSession : public SessionFixture {};

TEST_F(SurfaceOffset2CommandSession, CreatesAnOffsetAndEditsItThroughTheHost) {
  // ---- creation
  ASSERT_TRUE(StartFromWorkbench()) << session_->GetLog().back();
  ASSERT_NE(Command(), nullptr);
  DRXSpecObject_var main(BLXGetSpecObject(Command()->GiveMyFeature().get()));
  ASSERT_TRUE(main);
  EXPECT_STREQ(main->GetInstanceLateType(), "BLXSurfaceOffset2MainLT");
  ASSERT_TRUE(PickDatumFace());
  ASSERT_TRUE(session_->SetWidget("ParmSpinnerDistance", "5"));
  EXPECT_EQ(ArrowCount(), 1);
  EXPECT_NE(FirstElement(main.get()), nullptr);
  ASSERT_TRUE(session_->Ok()) << session_->GetLog().back();
  EXPECT_EQ(session_->GetRunningCommand(), nullptr);
  EXPECT_TRUE(session_->GetErrors().empty());

  ASSERT_FALSE(main->IsRemoved());
  EXPECT_TRUE(main->IsUpToDate());
  DRXSpecObject* element = FirstElement(main.get());
  ASSERT_NE(element, nullptr) << [&] {
    std::string log;
    for (const std::string& line : session_->GetLog()) log += line + "\n";
    return log;
  }();
  const double deviation5 = ReadDeviation(element, A::DeviationValue, &IID_BLXISurfaceOffset2);
  EXPECT_GT(deviation5, 0.0);
  EXPECT_LE(MeasuredOffsetError(main.get(), part_->Datum(), 5.0), deviation5 * 1.01 + 1e-9);
  EXPECT_GT(MeasuredOffsetError(main.get(), part_->Datum(), 4.0), 0.9);
  const Direct direct = RunOperatorDirectly(part_->Datum()->GetGeometry(), 5.0);
  EXPECT_DOUBLE_EQ(deviation5, direct.deviation);
  DRXMathPoint where;
  ASSERT_EQ(Access(element)->GetPointAttrib(A::DeviationPosition, where, nullptr), S_OK);
  EXPECT_EQ(where, direct.position);
  EXPECT_DOUBLE_EQ(ReadDeviation(main.get(), A::ResMaxDeviation, nullptr), deviation5);

  // ---- edition: a double-click reopens it with 5 shown and the arrow on the face
  ASSERT_TRUE(session_->Edit(main.get())) << session_->GetLog().back();
  ASSERT_NE(Command(), nullptr);
  EXPECT_EQ(Command()->GetMode(), 0);
  EXPECT_EQ(Text("ParmSpinnerDistance"), "5mm");
  EXPECT_EQ(Text("DeviationValue"), NumberText(deviation5));
  EXPECT_EQ(Text("DeviationPosition"),
            NumberText(where.GetX()) + " " + NumberText(where.GetY()) + " " + NumberText(where.GetZ()));
  ASSERT_EQ(ArrowCount(), 1);
  const BLXManipulator* arrow = Arrow(0);
  const KorCgSurface* face = FirstSurface(part_->Datum()->GetGeometry());
  ASSERT_TRUE(arrow && face);
  // The arrow stands on the face (its foot found independently) along the unit normal there.
  const Kor3dPoint origin(arrow->GetOrigin().GetX(), arrow->GetOrigin().GetY(), arrow->GetOrigin().GetZ());
  KorUVPar foot(0.5, 0.5);
  double best = 1e300;
  for (int i = 0; i <= 200; ++i)
    for (int j = 0; j <= 200; ++j) {
      const KorUVPar uv(i / 200.0, j / 200.0);
      const double d = (face->position(uv) - origin).length();
      if (d < best) best = d, foot = uv;
    }
  EXPECT_LT(best, 0.3);
  EXPECT_NEAR(origin.x(), 20.0, 2.0);
  EXPECT_NEAR(origin.y(), 20.0, 2.0);
  const Kor3dVector normal = face->normal(foot);
  const DRXMathVector& direction = arrow->GetDirection();
  EXPECT_GT(normal.x() * direction.GetX() + normal.y() * direction.GetY() + normal.z() * direction.GetZ(), 0.999);

  // ---- a drag to 8 applies
  ASSERT_TRUE(session_->Drag(0, 8.0, 1));
  ASSERT_EQ(main->Update(), S_OK);
  EXPECT_LT(MeasuredOffsetError(main.get(), part_->Datum(), 8.0), 1e-3);
  const double deviation8 = ReadDeviation(element, A::DeviationValue, &IID_BLXISurfaceOffset2);
  EXPECT_DOUBLE_EQ(deviation8, RunOperatorDirectly(part_->Datum()->GetGeometry(), 8.0).deviation);
  EXPECT_EQ(Text("DeviationValue"), NumberText(deviation8));
  EXPECT_EQ(Text("ParmSpinnerDistance"), "8mm");

  // ---- undo brings back 5, redo 8
  ASSERT_TRUE(session_->Undo());
  EXPECT_EQ(Text("ParmSpinnerDistance"), "5mm");
  ASSERT_EQ(main->Update(), S_OK);
  EXPECT_LT(MeasuredOffsetError(main.get(), part_->Datum(), 5.0), 1e-3);
  ASSERT_TRUE(session_->Redo());
  EXPECT_EQ(Text("ParmSpinnerDistance"), "8mm");
  ASSERT_EQ(main->Update(), S_OK);
  EXPECT_LT(MeasuredOffsetError(main.get(), part_->Datum(), 8.0), 1e-3);
  ASSERT_TRUE(session_->Ok());

  // ---- reopened, 12 then Cancel leaves the 8 result
  ASSERT_TRUE(session_->Edit(main.get()));
  ASSERT_TRUE(session_->SetWidget("ParmSpinnerDistance", "12"));
  ASSERT_TRUE(session_->Cancel());
  EXPECT_EQ(session_->GetRunningCommand(), nullptr);
  double distance = 0.0;
  Access(main.get())->GetParmAttrib(A::OffsetDistanceConstant, distance, &IID_BLXISurfaceOffset2Shared);
  EXPECT_DOUBLE_EQ(distance, 8.0);
  ASSERT_EQ(main->Update(), S_OK);
  EXPECT_LT(MeasuredOffsetError(main.get(), part_->Datum(), 8.0), 1e-3);
  EXPECT_TRUE(session_->GetErrors().empty());

  // ---- saved and reopened, the part rebuilds the same surface
  TempFolder folder;
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(*part_->Document(), folder.Path("a.DRXPart").c_str(), message)) << message;
  DRX_var<DRXDocument> reopened = DRXAdopt(DRXReadPartFile(folder.Path("a.DRXPart").c_str(), message));
  ASSERT_TRUE(reopened) << message;
  DRXPartModel* model = DRXGetPartModel(reopened);
  ASSERT_EQ(model->Update(), S_OK);
  DRXSpecObject* again = FirstElement(model->Find(main->GetId()));
  ASSERT_NE(again, nullptr);
  const KorCgSurface* before = FirstSurface(element->GetResult());
  const KorCgSurface* after = FirstSurface(again->GetResult());
  ASSERT_TRUE(before && after);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const KorUVPar uv(i / 8.0, j / 8.0);
      EXPECT_LT((before->position(uv) - after->position(uv)).length(), 1e-9);
    }
}

TEST_F(SurfaceOffset2CommandSession, TypedDistancesThatCannotBeOffsetLeaveTheFeatureUnchanged) {
  ASSERT_TRUE(StartFromWorkbench());
  DRXSpecObject_var main(BLXGetSpecObject(Command()->GiveMyFeature().get()));
  ASSERT_TRUE(PickDatumFace());
  ASSERT_TRUE(session_->SetWidget("ParmSpinnerDistance", "5"));
  ASSERT_TRUE(session_->Apply());
  struct Row {
    const char* typed;
    bool applies;
    double result;  // the distance the feature holds after the apply
  };
  // Texts that are no finite length are not taken (the distance stays); a
  // distance the operator cannot offset fails the apply and the feature holds
  // it until the next value; a negative distance offsets the other side.
  const Row rows[] = {{"nan", true, 5.0},  {"inf", true, 5.0},      {"-inf mm", true, 5.0},
                      {"five", true, 5.0}, {"1e300", false, 1e300}, {"-3", true, -3.0}};
  for (const Row& row : rows) {
    ASSERT_TRUE(session_->SetWidget("ParmSpinnerDistance", row.typed)) << row.typed;
    EXPECT_EQ(session_->Apply(), row.applies) << row.typed;
    double distance = 0.0;
    Access(main.get())->GetParmAttrib(A::OffsetDistanceConstant, distance, &IID_BLXISurfaceOffset2Shared);
    EXPECT_DOUBLE_EQ(distance, row.result) << row.typed;
    if (!row.applies) continue;
    ASSERT_EQ(main->Update(), S_OK) << row.typed;
    EXPECT_LT(MeasuredOffsetError(main.get(), part_->Datum(), row.result), 1e-3) << row.typed;
  }
  EXPECT_TRUE(session_->GetErrors().empty());
}

TEST_F(SurfaceOffset2CommandSession, CancelAfterAnAppliedEditPutsBackTheMainFeatureAndItsElement) {
  // An offset of 8 mm, reopened, brought to 12 mm and applied (typed then
  // Apply, or the arrow dragged), then cancelled: the main feature and its
  // element hold 8 again, the update and a rebuild of the saved part give the
  // 8 mm offset.
  struct Way {
    const char* name;
    std::function<bool(DRXDesignerSession&)> edit;
  };
  const Way ways[] = {
      {"typed and applied",
       [](DRXDesignerSession& s) { return s.SetWidget("ParmSpinnerDistance", "12") && s.Apply(); }},
      {"arrow dragged", [](DRXDesignerSession& s) { return s.Drag(0, 12.0, 1); }},
  };
  ASSERT_TRUE(StartFromWorkbench());
  DRXSpecObject_var main(BLXGetSpecObject(Command()->GiveMyFeature().get()));
  ASSERT_TRUE(PickDatumFace());
  ASSERT_TRUE(session_->SetWidget("ParmSpinnerDistance", "8"));
  ASSERT_TRUE(session_->Ok());
  DRXSpecObject* element = FirstElement(main.get());
  ASSERT_NE(element, nullptr);
  TempFolder folder;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(session_->Edit(main.get()));
    ASSERT_TRUE(way.edit(*session_)) << session_->GetLog().back();
    EXPECT_DOUBLE_EQ(SharedDistance(element), 12.0);  // the edit reached the element
    ASSERT_TRUE(session_->Cancel());
    EXPECT_EQ(session_->GetRunningCommand(), nullptr);
    EXPECT_DOUBLE_EQ(SharedDistance(main.get()), 8.0);
    EXPECT_DOUBLE_EQ(SharedDistance(element), 8.0);
    EXPECT_EQ(FirstElement(main.get()), element);
    ASSERT_EQ(main->Update(), S_OK);
    EXPECT_LT(MeasuredOffsetError(main.get(), part_->Datum(), 8.0), 1e-3);

    std::string message;
    const std::string file = folder.Path("cancelled.DRXPart");
    ASSERT_TRUE(DRXWritePartFile(*part_->Document(), file.c_str(), message)) << message;
    DRX_var<DRXDocument> reopened = DRXAdopt(DRXReadPartFile(file.c_str(), message));
    ASSERT_TRUE(reopened) << message;
    DRXPartModel* model = DRXGetPartModel(reopened);
    ASSERT_EQ(model->Update(), S_OK);
    DRXSpecObject* again = model->Find(main->GetId());
    EXPECT_DOUBLE_EQ(SharedDistance(FirstElement(again)), 8.0);
    EXPECT_LT(MeasuredOffsetError(again, model->Find(part_->Datum()->GetId()), 8.0), 1e-3);
  }
  EXPECT_TRUE(session_->GetErrors().empty());
}

// The elements a main feature lists now.
std::vector<DRXSpecObject_var> Elements(DRXSpecObject* main) {
  BLXListOfSpecObj list;
  std::vector<DRXSpecObject_var> out;
  if (SUCCEEDED(Access(main)->GetListOfSpecObjAttrib(A::Surfaces, list, &IID_BLXISurfaceOffset2Main, 1)))
    for (const auto& e : list) out.emplace_back(BLXGetSpecObject(e));
  return out;
}

TEST_F(SurfaceOffset2CommandSession, CancelRemovesTheElementsTheCommandMade) {
  AddFaces();
  // Created on two faces, then cancelled: the main feature and both elements go.
  ASSERT_TRUE(StartFromWorkbench());
  DRXSpecObject_var dropped(BLXGetSpecObject(Command()->GiveMyFeature().get()));
  ASSERT_TRUE(PickDatumFace());
  ASSERT_TRUE(session_->Pick(DRXMathPoint(70, 20, 100), DRXMathVector(0, 0, -1)));
  ASSERT_TRUE(session_->SetWidget("ParmSpinnerDistance", "5"));
  ASSERT_TRUE(session_->Apply());
  const std::vector<DRXSpecObject_var> made = Elements(dropped.get());
  ASSERT_EQ(made.size(), 2u);
  ASSERT_TRUE(session_->Cancel());
  EXPECT_TRUE(dropped->IsRemoved());
  for (const DRXSpecObject_var& e : made) EXPECT_TRUE(e->IsRemoved());

  // Created on one face; reopened, a second face picked and applied, then
  // cancelled: the second element goes, the first stays as it was.
  ASSERT_TRUE(StartFromWorkbench());
  DRXSpecObject_var main(BLXGetSpecObject(Command()->GiveMyFeature().get()));
  ASSERT_TRUE(PickDatumFace());
  ASSERT_TRUE(session_->SetWidget("ParmSpinnerDistance", "5"));
  ASSERT_TRUE(session_->Ok());
  const std::vector<DRXSpecObject_var> kept = Elements(main.get());
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_TRUE(session_->Edit(main.get()));
  ASSERT_TRUE(session_->Pick(DRXMathPoint(70, 20, 100), DRXMathVector(0, 0, -1)));
  ASSERT_TRUE(session_->Apply());
  const std::vector<DRXSpecObject_var> edited = Elements(main.get());
  ASSERT_EQ(edited.size(), 2u);
  ASSERT_TRUE(session_->Cancel());
  const std::vector<DRXSpecObject_var> after = Elements(main.get());
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].get(), kept[0].get());
  EXPECT_FALSE(kept[0]->IsRemoved());
  for (const DRXSpecObject_var& e : edited)
    if (e.get() != kept[0].get()) EXPECT_TRUE(e->IsRemoved());
  ASSERT_EQ(part_->Model()->Update(), S_OK);
  EXPECT_LT(MeasuredOffsetError(main.get(), part_->Datum(), 5.0), 1e-3);
  EXPECT_TRUE(session_->GetErrors().empty());
}

TEST(SurfaceOffset2CommandWithoutPart, StartsWithoutFeatureAndReportsIt) {
  // No editor, so no feature container to ask for a new feature.
  ASSERT_EQ(DRXLoadModuleByName("BLXCLAShpUISurfaceOffset2"), S_OK);
  BLXAssertionRecorder hooks;
  BLXWorkBenchCommandItem* item = BLXCLACfgAddin::GetWorkbench(false)->FindCommand("BLXCLAShapeSurfaceOffset2Cmd");
  ASSERT_NE(item, nullptr);
  DRXCommand* command = item->GetHeader().Start();
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(hooks.Contains("BLXCLAShapeSurfaceOffset2Cmd", 211));
  auto* state = dynamic_cast<DRXStateCommand*>(command);
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->GiveMyFeature());
  EXPECT_FALSE(dynamic_cast<BLXCommandBase*>(state)->SetOKSensitivity());
  DRXCommandEngine::Reset();
}

TEST(SurfaceOffset2CommandScript, CreatesAndEditsAnOffsetAndPrintsBothDeviations) {
  TempFolder folder;
  std::string message;
  {
    Part part;
    ASSERT_TRUE(DRXWritePartFile(*part.Document(), folder.Path("part.DRXPart").c_str(), message)) << message;
  }
  std::istringstream script("open " + folder.Path("part.DRXPart") +
                            "\n"
                            "start BLXCLAShapeSurfaceOffset2Cmd\n"
                            "pick 20 20 100 0 0 -1\n"
                            "type ParmSpinnerDistance 5\n"
                            "apply\n"
                            "print DeviationValue\n"
                            "ok\n"
                            "edit 1\n"
                            "drag 0 8\n"
                            "print DeviationValue\n"
                            "ok\n"
                            "save " +
                            folder.Path("offset.DRXPart") + "\n");
  std::ostringstream out;
  std::string error;
  auto starter = [](const std::string& name) -> DRXCommand* {
    BLXWorkBenchCommandItem* item = BLXCLACfgAddin::GetWorkbench(false)->FindCommand(name);
    return item ? item->GetHeader().Start() : nullptr;
  };
  ASSERT_TRUE(DRXSessionScript::Run(script, out, starter, error)) << error;
  Part reference;
  EXPECT_EQ(out.str(), "DeviationValue " +
                           NumberText(RunOperatorDirectly(reference.Datum()->GetGeometry(), 5.0).deviation) +
                           "\nDeviationValue " +
                           NumberText(RunOperatorDirectly(reference.Datum()->GetGeometry(), 8.0).deviation) + "\n");
  // The saved part holds the edited offset.
  DRX_var<DRXDocument> saved = DRXAdopt(DRXReadPartFile(folder.Path("offset.DRXPart").c_str(), message));
  ASSERT_TRUE(saved) << message;
  DRXPartModel* model = DRXGetPartModel(saved);
  ASSERT_EQ(model->Update(), S_OK);
  DRXSpecObject* main = nullptr;
  for (const DRXSpecObject_var& object : model->GetObjects())
    if (std::string(object->GetInstanceLateType()) == "BLXSurfaceOffset2MainLT") main = object.get();
  ASSERT_NE(main, nullptr);
  DRXSpecObject* datum = nullptr;
  for (const DRXSpecObject_var& object : model->GetObjects())
    if (object->GetKind() == DRXSpecObject::Kind::Datum) datum = object.get();
  EXPECT_LT(MeasuredOffsetError(main, datum, 8.0), 1e-3);
}

}  // namespace
}  // namespace BLXSurfaceOffset2CmdTest
