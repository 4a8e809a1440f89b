// The product's geometric edit base.
#include "BLXEGeomEdit.h"

#include <string>
#include <utility>
#include <vector>

#include "BLXCLACfgAddin.h"

namespace {

std::vector<std::pair<std::string, BLXEGeomEdit::DefinitionMaker>>& GeomEditMakers() {
  static std::vector<std::pair<std::string, BLXEGeomEdit::DefinitionMaker>> makers;
  return makers;
}

std::string& GeomEditError() {
  static std::string error;
  return error;
}

}  // namespace

bool BLXEGeomEdit::RegisterDefinition(const char* lateType, DefinitionMaker maker) {
  if (!lateType || !maker) return false;
  for (const auto& [type, existing] : GeomEditMakers())
    if (type == lateType) return false;
  GeomEditMakers().emplace_back(lateType, maker);
  return true;
}

const std::string& BLXEGeomEdit::GetLastError() {
  return GeomEditError();
}

DRXCommand* BLXEGeomEdit::Activate(DRXPathElement* path) {
  GeomEditError().clear();
  DRXBaseUnknown* feature = GetExtendedObject();
  const char* lateType = feature && feature->GetImpl() ? feature->GetImpl()->GetInstanceLateType() : nullptr;
  DefinitionMaker maker = nullptr;
  for (const auto& [type, registered] : GeomEditMakers())
    if (lateType && type == lateType) maker = registered;
  if (!maker) {
    GeomEditError() = std::string("no command edits ") + (lateType ? lateType : "(no type)");
    return nullptr;
  }
  DRXBaseUnknown* object = path && path->GetLeaf() ? path->GetLeaf() : feature;
  DRX_var<BLXCommandDefinition> definition = DRXAdopt(maker(DRXISpecObject_var(object)));
  if (!definition) {
    GeomEditError() = "no definition";
    return nullptr;
  }
  BLXCommandHeader header(definition.get());
  DRXCommand* command = header.Start();
  if (!command) GeomEditError() = header.GetLastError();
  return command;
}
