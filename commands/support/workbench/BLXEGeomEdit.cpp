// The product's geometric edit base.
#include "BLXEGeomEdit.h"

#include <string>
#include <utility>
#include <vector>

#include "BLXCLACfgAddin.h"
#include "DRXPartModel.h"

namespace {

// Keeps a table from late type to definition maker and uses it to start the command that edits a
// feature. Registrations fill the table, Activate looks up the extended feature and then its
// parent, has the maker build a definition and starts that definition's header. The table is a
// function-local static because registrations run in static initializers of other source files,
// possibly before this file's own globals would exist.
std::vector<std::pair<std::string, BLXEGeomEdit::DefinitionMaker>>& GeomEditMakers() {
  static std::vector<std::pair<std::string, BLXEGeomEdit::DefinitionMaker>> makers;
  return makers;
}

// One text for the whole process, shared by all edit extensions; each BLXEGeomEdit::Activate
// overwrites it.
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

namespace {

// An object without an implementation or late type matches nothing; the null test precedes the
// string comparison, which needs a real C string.
BLXEGeomEdit::DefinitionMaker GeomEditMakerOf(DRXBaseUnknown* object) {
  const char* lateType = object && object->GetImpl() ? object->GetImpl()->GetInstanceLateType() : nullptr;
  for (const auto& [type, registered] : GeomEditMakers())
    if (lateType && type == lateType) return registered;
  return nullptr;
}

}  // namespace

DRXCommand* BLXEGeomEdit::Activate(DRXPathElement* path) {
  GeomEditError().clear();
  DRXBaseUnknown* feature = GetExtendedObject();
  DRXBaseUnknown* object = path && path->GetLeaf() ? path->GetLeaf() : feature;
  // The maker is chosen by the extended feature, not by the picked object: when a multi-selection
  // is picked, the object is the multi-selection but the type is its element's.
  DefinitionMaker maker = GeomEditMakerOf(feature);
  if (!maker) {
    // A part of a feature is edited through the feature that owns it.
    auto* spec = feature ? dynamic_cast<DRXSpecObject*>(feature->GetImpl()) : nullptr;
    DRXSpecObject* owner = spec ? spec->GetParent() : nullptr;
    maker = GeomEditMakerOf(owner);
    // The owner replaces even an object picked through the path. If there is no owner, the maker
    // is null too and the null object is never used.
    object = owner;
  }
  if (!maker) {
    // The message names the type of the extended feature, not the owner's that was tried second.
    const char* lateType = feature && feature->GetImpl() ? feature->GetImpl()->GetInstanceLateType() : nullptr;
    GeomEditError() = std::string("no command edits ") + (lateType ? lateType : "(no type)");
    return nullptr;
  }
  // Adopting takes over the maker's creation reference, so the definition is released here on
  // return unless the command holds it.
  DRX_var<BLXCommandDefinition> definition = DRXAdopt(maker(DRXISpecObject_var(object)));
  if (!definition) {
    GeomEditError() = "no definition";
    return nullptr;
  }
  BLXCommandHeader header(definition.get());
  DRXCommand* command = header.Start();
  // The header is local, so its reason has to be copied out before it goes.
  if (!command) GeomEditError() = header.GetLastError();
  return command;
}
