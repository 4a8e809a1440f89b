// Operator reflections: a kernel operator described by a fixed table of
// named options, read out as new typed parameters and written back from
// typed parameters by the operator's own setters. Seven kernel operators are
// reflected (shell alignment, reassembly, intersection, offset and trimming,
// wire extension and projection); their creators are registered with the
// operator factory when the library is loaded, in that order whatever the
// order in which the linker placed the library's objects.
//
// Failures inside a reflection are soft assertions only (the hook receives
// the reflection's source, stem utl_korgtshellalign ... utl_korbtwireprojection);
// set_option and get_option always answer an ok result.
#pragma once

#include <cstddef>

#include "BLIXutlExport.h"
#include "KorResult.h"
#include "KorString.h"

class KorUtlParameter;

// One row of an operator's option table: the option name (the key in
// parameter lists and saved-operator files) and its display label.
struct KorUtlOptionEntry {
  const char* name;
  const char* label;
};

// The index of the row named `name` (exact, case-sensitive), or n + 1 when no
// row has it (n + 1, not n). A null name or table names no row.
BLIX_UTL_API std::size_t KorUtl_option_index(const char* name, const KorUtlOptionEntry* table, std::size_t n);

class BLIX_UTL_API KorUtlOperatorReflection {
 public:
  KorUtlOperatorReflection() = default;
  KorUtlOperatorReflection(const KorUtlOperatorReflection&) = delete;
  KorUtlOperatorReflection& operator=(const KorUtlOperatorReflection&) = delete;
  // Deletes the reflection only, never the reflected operator.
  virtual ~KorUtlOperatorReflection();

  virtual std::size_t n_options() const = 0;
  // The row's name; an index not below n_options() reports a soft assertion
  // and gives an empty text (never a read outside the table).
  virtual const char* option_name(std::size_t index) const = 0;
  // Writes the parameter into the operator, into the option whose name is the
  // parameter's name.
  virtual KorResult set_option(const KorUtlParameter* parameter) = 0;
  // A new parameter (the caller owns it) named with the option's name, holding
  // the operator's current value; input options give an entity parameter
  // without entity carrying the input's reference text. Some options give
  // none (the pointer then stays as it was).
  virtual KorResult get_option(std::size_t index, KorUtlParameter*& parameter) const = 0;
  // The label of the named option, "UnknownOption" for a name no option has.
  virtual KorString& option_label(const KorString& name, KorString& label) const = 0;
  // The label of the option, "UnknownOption" for an index not below the count.
  virtual KorString& option_label(std::size_t index, KorString& label) const = 0;
};

// Load entry points: they do nothing; the operators are registered when the
// library is loaded whether they are called or not.
BLIX_UTL_API void KorUtl_load_korgtshellalign();
BLIX_UTL_API void KorUtl_load_korbtshellreassembly();
BLIX_UTL_API void KorUtl_load_korbtshellintersection();
BLIX_UTL_API void KorUtl_load_korbtshelloffset();
BLIX_UTL_API void KorUtl_load_korbtshelltrim();
BLIX_UTL_API void KorUtl_load_korbtwireextend();
BLIX_UTL_API void KorUtl_load_korbtwireprojection();
