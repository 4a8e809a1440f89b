// The catalogue of host-platform command definitions and their factory.
#include "BLXVuxCommandDefinitionFactory.h"

#include "BLXAssertion.h"
#include "DRXAllocation.h"
#include "DRXEnvironment.h"

namespace {

// Passed with each soft assertion in this file, beside a position number that tells which refusal
// was hit.
constexpr const char* kVuxFactorySource = "BLXCommandDefinitions.m/src/BLXVuxCommandDefinitionFactory";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCreateBySpecObject = 2054;
constexpr int kAtTypeOutOfRange = 2328;
constexpr int kAtRefuse3dCurve = 368;
constexpr int kAtRefuseIsoparamCurve = 925;
constexpr int kAtRefuseIsoparamCurve2 = 948;

// Feature types of the host's shape-design workshop that the self-creating rows start.
constexpr const char* kStartUp3dCurve = "GSMCurve3D";
constexpr const char* kStartUpIsoparamCurve = "GSMIsoparametricCurve";

// The .def file is expanded once here as data and twice more below, as method bodies and as switch
// cases, so the three stay in step. Row() uses the type number as a plain index into this table,
// so the row of type 22 must stand at index 22, and the values must follow the member order of
// BLXVuxCommandRow.
const BLXVuxCommandRow kVuxRows[] = {
#define BLX_VUX_ROW(type, Name, key, header, flags, hostClass, hostLibrary, headerName) \
  {type, "BLXVux" #Name "Def", key, header, flags, hostClass, hostLibrary, headerName},
#include "BLXVuxCommandDefinitions.def"
#undef BLX_VUX_ROW
};
// Adding or removing a row stops the build until kVuxCommandCount is changed too. Only the number
// of rows is checked here, not their order.
static_assert(sizeof(kVuxRows) / sizeof(kVuxRows[0]) == kVuxCommandCount);

}  // namespace

// The pointer carries no length, so a caller has to keep its index below kVuxCommandCount.
const BLXVuxCommandRow* BLXVuxCommandRows() {
  return kVuxRows;
}

DRX_IMPLEMENT_CLASS(BLXVuxCatalogueDefinition, BLXCommandDefinitionVuxAdapter)

DRXCommand* BLXVuxCatalogueDefinition::CreateCommand(const DRXISpecObject_var& object, DRXCommandMode mode) {
  // Rows without kVuxW get null here with no assertion, so null alone does not mean that something
  // failed.
  if (!(Row().flags & kVuxW)) return nullptr;
  // A command is made only for a new feature, that is with no object and mode 1. Type 22 starts
  // the 3D curve and any other kVuxW row the isoparametric curve. The result can still be null,
  // for example when there is no current part.
  if (!object && mode == 1) return CreateWNBCommand(DRXString(type_ == 22 ? kStartUp3dCurve : kStartUpIsoparamCurve));
  // Any other object and mode pair is reported under a position that depends on the type. Type 57
  // with an object, for instance, reports 925 and returns null.
  BLXSoftAssertion(kVuxFactorySource, type_ == 22   ? kAtRefuse3dCurve
                                      : type_ == 57 ? kAtRefuseIsoparamCurve
                                                    : kAtRefuseIsoparamCurve2);
  return nullptr;
}

DRXString BLXVuxCatalogueDefinition::GetClassNameW() {
  return DRXString(Row().hostClass);
}
DRXString BLXVuxCatalogueDefinition::GetLibraryName() {
  return DRXString(Row().hostLibrary);
}
bool BLXVuxCatalogueDefinition::IsParallel() {
  return (Row().flags & kVuxP) != 0;
}
bool BLXVuxCatalogueDefinition::GetAvailabilityForPCS() const {
  return (Row().flags & kVuxA) != 0;
}

// Types 120 and 124 are decided before the row is looked at, so a key in their rows has no effect
// on this result.
DRXString BLXVuxCatalogueDefinition::GetSpecialClassName() {
  // Two rows follow an environment variable at every call (presence only).
  if (type_ == 120) return DRXString(DRXGetEnv("BLX_QMV_SHAPE_MANAGEMENT") ? "BLXCLAUntrim2Tqe" : "BLXCLAUntrimTqe");
  if (type_ == 124)
    return DRXString(DRXGetEnv("BLX_QMV_SYMMETRY") ? "BLXCLAVisualSymmetry2Tqe" : "BLXCLAVisualSymmetryTqe");
  // A null key must be caught before the string is built, and it hands the choice to the adapter's
  // default.
  if (!Row().key) return BLXCommandDefinitionVuxAdapter::GetSpecialClassName();
  return DRXString(Row().key);
}

DRXString BLXVuxCatalogueDefinition::GetSpecialResourceFileName() {
  // kVuxF is tested first, so it wins if a row carries both flags.
  if (Row().flags & kVuxF) return DRXString("BLXCLACfgAddinHeader");
  if (Row().flags & kVuxR) return DRXString("BLXVuxSectionsDef");
  return DRXString();
}

// Each class keeps its named header text in one static object, built on first use.
#define BLX_VUX_ROW(type, Name, key, header, flags, hostClass, hostLibrary, headerName)                               \
  DRX_IMPLEMENT_CLASS(BLXVux##Name##Def, BLXVuxCatalogueDefinition)                                                   \
  void BLXVux##Name##Def::GetHeaderCreationInfo(bool& predefined, DRXStCommandHeaderTypeDef& headerType, void*& data, \
                                                int& option) {                                                        \
    if constexpr ((header) > 0) {                                                                                     \
      predefined = true;                                                                                              \
      headerType = (header);                                                                                          \
    } else if constexpr ((header) == kVuxNamedHeader) {                                                               \
      static DRXString named(static_cast<const char*>(headerName));                                                   \
      predefined = false;                                                                                             \
      data = &named;                                                                                                  \
      option = 1;                                                                                                     \
    } else {                                                                                                          \
      BLXVuxCatalogueDefinition::GetHeaderCreationInfo(predefined, headerType, data, option);                         \
    }                                                                                                                 \
  }
#include "BLXVuxCommandDefinitions.def"
#undef BLX_VUX_ROW

// The object is not examined; definitions of this catalogue are made by type number only.
BLXCommandDefinition* BLXVuxCommandDefinitionFactory::CreateCommandDefinitionBySpecObject(const DRXISpecObject_var&) {
  BLXSoftAssertion(kVuxFactorySource, kAtCreateBySpecObject);
  return nullptr;
}

// The parameter is unsigned, so a negative number converted by a caller becomes a very large one
// and ends in the default branch.
BLXCommandDefinition* BLXVuxCommandDefinitionFactory::CreateCommandDefinitionByType(unsigned int type) {
  switch (type) {
// Inside the macro, "type" is the row's number and not the function's parameter. Two rows with the
// same number would give duplicate case labels and fail to compile.
#define BLX_VUX_ROW(type, Name, key, header, flags, hostClass, hostLibrary, headerName) \
  case type:                                                                            \
    return DRXNew<BLXVux##Name##Def>();
#include "BLXVuxCommandDefinitions.def"
#undef BLX_VUX_ROW
    // With 130 rows numbered from 0, the first type refused is 130.
    default:
      BLXSoftAssertion(kVuxFactorySource, kAtTypeOutOfRange);
      return nullptr;
  }
}
