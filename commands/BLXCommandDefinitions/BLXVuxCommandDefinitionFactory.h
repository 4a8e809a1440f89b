// The catalogue of the host-platform commands that the product workbench
// offers: one definition class BLXVux<Name>Def per row of
// BLXVuxCommandDefinitions.def, created by type number through
// BLXVuxCommandDefinitionFactory.
#pragma once

#include "BLXCommandDefinition.h"
#include "BLXCommandDefinitionsExport.h"

// Header column of the catalogue: a predefined host header number, or one of these.
inline constexpr int kVuxNamedHeader = -1;
inline constexpr int kVuxDefaultHeader = 0;
// Flag column of the catalogue.
inline constexpr unsigned kVuxP = 1u;   // parallel
inline constexpr unsigned kVuxA = 2u;   // available for PCS
inline constexpr unsigned kVuxF = 4u;   // special resource file "BLXCLACfgAddinHeader"
inline constexpr unsigned kVuxR = 8u;   // special resource file "BLXVuxSectionsDef"
inline constexpr unsigned kVuxX = 16u;  // host command class and library
inline constexpr unsigned kVuxW = 32u;  // creates its command itself

// One row of the catalogue.
struct BLXVuxCommandRow {
  int type;
  const char* definitionClass;
  const char* key;  // null: the adapter's default
  int header;
  unsigned flags;
  const char* hostClass;
  const char* hostLibrary;
  const char* headerName;
};

// The 130 rows in type order.
BLX_COMMAND_DEFINITIONS_API const BLXVuxCommandRow* BLXVuxCommandRows();
inline constexpr unsigned kVuxCommandCount = 130;

// The shared behaviour of the catalogue's definitions, read from their row.
class BLX_COMMAND_DEFINITIONS_API BLXVuxCatalogueDefinition : public BLXCommandDefinitionVuxAdapter {
  DRX_DECLARE_CLASS(BLXVuxCatalogueDefinition)
 public:
  explicit BLXVuxCatalogueDefinition(int type) : type_(type) {}
  int GetCatalogueType() const noexcept { return type_; }

  DRXCommand* CreateCommand(const DRXISpecObject_var& object, DRXCommandMode mode) override;
  DRXString GetClassNameW() override;
  DRXString GetLibraryName() override;
  bool IsParallel() override;
  DRXString GetSpecialClassName() override;
  DRXString GetSpecialResourceFileName() override;
  bool GetAvailabilityForPCS() const override;

 protected:
  const BLXVuxCommandRow& Row() const noexcept { return BLXVuxCommandRows()[type_]; }

 private:
  int type_;
};

#define BLX_VUX_ROW(type, Name, key, header, flags, hostClass, hostLibrary, headerName)              \
  class BLX_COMMAND_DEFINITIONS_API BLXVux##Name##Def : public BLXVuxCatalogueDefinition {           \
    DRX_DECLARE_CLASS(BLXVux##Name##Def)                                                             \
   public:                                                                                           \
    BLXVux##Name##Def() : BLXVuxCatalogueDefinition(type) {}                                         \
    void GetHeaderCreationInfo(bool& predefined, DRXStCommandHeaderTypeDef& headerType, void*& data, \
                               int& option) override;                                                \
  };
#include "BLXVuxCommandDefinitions.def"
#undef BLX_VUX_ROW

class BLX_COMMAND_DEFINITIONS_API BLXVuxCommandDefinitionFactory : public BLXCommandDefinitionFactory {
 public:
  unsigned int NCommandDefinitions() override { return kVuxCommandCount; }
  // Not supported: soft assertion, null.
  BLXCommandDefinition* CreateCommandDefinitionBySpecObject(const DRXISpecObject_var& object) override;
  // A new definition of row `type` (one reference for the caller); null above 129
  // (soft assertion) or when the allocation fails.
  BLXCommandDefinition* CreateCommandDefinitionByType(unsigned int type) override;
};
