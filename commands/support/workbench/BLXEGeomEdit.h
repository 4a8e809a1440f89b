// The product's geometric edit base: the edit extension of a feature type
// derives from it, and its Activate starts the command that edits the feature.
//
// Choices callers rely on:
//   - definitions are registered per late type (RegisterDefinition); the type
//     asked is the instance late type of the extended feature, else that of
//     the feature owning it (its parent), which is then the object to edit;
//   - the object to edit is the path's picked object when a path is given (a
//     multi-selection answering through its current element hands the
//     multi-selection itself), else the extended feature;
//   - the definition gets that object, and its header starts the command in
//     edition mode; Activate answers the started command, or null when no
//     definition is registered for the type or the command cannot start.
#pragma once

#include "BLXCommandDefinition.h"
#include "BLXWorkbenchExport.h"
#include "DRXCommand.h"

class BLX_WORKBENCH_API BLXEGeomEdit : public DRXExtIEdit {
 public:
  using DefinitionMaker = BLXCommandDefinition* (*)(const DRXISpecObject_var& objectToEdit);
  using DRXExtIEdit::DRXExtIEdit;
  DRXCommand* Activate(DRXPathElement* path) override;

  // The definition of the command editing features of `lateType` (the first
  // registration wins); false for null arguments or a type registered already.
  static bool RegisterDefinition(const char* lateType, DefinitionMaker maker);
  // The reason the last Activate answered null (empty after a start).
  static const std::string& GetLastError();
};
