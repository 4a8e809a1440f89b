// Shared helpers of the surface-offset command tests: a designer session on a
// part with doubly curved datum faces, the command started from the
// workbench, and reads of what the designer sees (widgets, arrows, the
// result sub-command's items).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../../features/BLXCLAShpMdlSurfaceOffset2/tests/BLXSurfaceOffset2TestSupport.h"
#include "BLXCLACfgAddin.h"
#include "BLXCommandBase.h"
#include "BLXUIPanels.h"
#include "DRXComponentRuntime.h"
#include "DRXDesignerSession.h"

namespace BLXSurfaceOffset2CmdTest {

using namespace BLXSurfaceOffset2Test;

// The distance a feature's shared component holds (-1 when it cannot be read).
inline double SharedDistance(DRXSpecObject* feature) {
  double value = -1.0;
  if (!feature || FAILED(Access(feature)->GetParmAttrib(BLXSurfaceOffset2Attributes::OffsetDistanceConstant, value,
                                                        &IID_BLXISurfaceOffset2Shared)))
    return -1.0;
  return value;
}

// A session on a part whose datum holds a doubly curved face (40 x 40 mm).
class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host loads the command modules of the workbench; the edit extension is then known.
    ASSERT_EQ(DRXLoadModuleByName("BLXCLAShpUISurfaceOffset2"), S_OK);
    part_ = std::make_unique<Part>();
    session_ = std::make_unique<DRXDesignerSession>(part_->Document());
    BLXWarningDialog::ClearShown();
  }
  void TearDown() override {
    session_.reset();
    part_.reset();
    BLXWarningDialog::ClearShown();
  }

  // Starts the command from the workbench's item, as the designer does.
  bool StartFromWorkbench() {
    BLXWorkBench* workbench = BLXCLACfgAddin::GetWorkbench(false);
    BLXWorkBenchCommandItem* item = workbench ? workbench->FindCommand("BLXCLAShapeSurfaceOffset2Cmd") : nullptr;
    if (!item) return false;
    return session_->Start("surface offset", [item] { return item->GetHeader().Start(); });
  }
  BLXCommandBase* Command() const { return dynamic_cast<BLXCommandBase*>(session_->GetRunningCommand()); }
  // The text of a widget of the running command's panel ("" without it).
  std::string Text(const char* name) const {
    DRXStateCommand* command = session_->GetRunningCommand();
    DRXDialog* panel = command ? command->GiveMyPanel() : nullptr;
    auto* editor = panel ? dynamic_cast<DRXDlgEditor*>(panel->FindByName(name)) : nullptr;
    return editor ? editor->GetText().str() : std::string();
  }
  BLXManipulator* Arrow(int index) const {
    BLXCommandBase* command = Command();
    BLXManipulatorHandler* handler = command ? command->GetManips() : nullptr;
    return handler ? handler->Get(index) : nullptr;
  }
  int ArrowCount() const {
    BLXCommandBase* command = Command();
    return command && command->GetManips() ? static_cast<int>(command->GetManips()->GetManipulators().size()) : 0;
  }
  // Two more datum faces beside the first, 50 and 100 mm along x.
  void AddFaces() {
    for (double dx : {50.0, 100.0}) {
      DRXBody* body = part_->Document()->AddBody("Datum" + std::to_string(static_cast<int>(dx)));
      body->AddMember(KorBrTest_make_shell(DoublyCurvedFace(40.0, 6.0, dx)));
      datums_.push_back(part_->Model()->CreateDatum(body));
    }
  }
  // The command's facet of a slot (null without command).
  BLXUIFacet* Facet(BLXFacetsAccess::Slot slot) const {
    BLXCommandBase* command = Command();
    return command && command->GetFacetsAccess() ? command->GetFacetsAccess()->Get(slot) : nullptr;
  }
  DRXDialog* Widget(const char* name) const {
    DRXStateCommand* command = session_->GetRunningCommand();
    DRXDialog* panel = command ? command->GiveMyPanel() : nullptr;
    return panel ? panel->FindByName(name) : nullptr;
  }
  // The designer picks the datum face from above its centre.
  bool PickDatumFace() { return session_->Pick(DRXMathPoint(20, 20, 100), DRXMathVector(0, 0, -1)); }

  std::unique_ptr<Part> part_;
  std::unique_ptr<DRXDesignerSession> session_;
  std::vector<DRXSpecObject*> datums_;
};

}  // namespace BLXSurfaceOffset2CmdTest
