// The dictionary of implementations: (late type or implementation name,
// interface) -> creator function, filled by static registration when a library
// is loaded and never withdrawn.
//
// A creator receives the object to extend (null when the entry is not bound to
// an object, as for class factories) and returns a new object answering the
// interface with one reference, or null when it cannot be allocated. When the
// runtime creates an extension view for QueryInterface, the view it gets must
// forward its counting to the extended object (derive it from DRXExtension<I>);
// the extended object then owns it. A creator may also answer the extended object
// itself (a "base object adaptor"); no new object is made then and no reference
// is added by the creator.
#pragma once

#include "DRXBaseUnknown.h"
#include "DRXHostExport.h"

using DRXCreator = DRXBaseUnknown* (*)(DRXBaseUnknown* extended);

class DRX_HOST_API DRXDictionary {
 public:
  // Adds an entry. The first registration of a (type, interface) pair wins; a
  // repeated one is ignored and answers false. Null arguments answer false.
  static bool Register(const char* typeName, const IID& iid, DRXCreator creator) noexcept;
  // The creator registered for (type, interface), or null.
  static DRXCreator Lookup(const char* typeName, const IID& iid) noexcept;
  // Number of entries, for diagnostics and tests.
  static int Count() noexcept;
};

// Registers (TypeName, Interface) -> Creator when the library is loaded; the
// interface identifier is IID_<Interface>. Use at namespace scope in a source file.
#define DRX_DETAIL_CONCAT2(a, b) a##b
#define DRX_DETAIL_CONCAT(a, b) DRX_DETAIL_CONCAT2(a, b)
#define DRXFillDictionary(TypeName, Interface, Creator)                     \
  static const bool DRX_DETAIL_CONCAT(drx_dictionary_entry_, __COUNTER__) = \
      DRXDictionary::Register(#TypeName, IID_##Interface, Creator);

// The same with the type name given as text (late types that are no identifiers).
#define DRXFillDictionaryText(TypeNameText, Interface, Creator)             \
  static const bool DRX_DETAIL_CONCAT(drx_dictionary_entry_, __COUNTER__) = \
      DRXDictionary::Register(TypeNameText, IID_##Interface, Creator);
