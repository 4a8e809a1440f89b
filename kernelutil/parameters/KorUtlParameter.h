// Typed parameters: the interface KorUtlParameter (category, type name, name
// and the text form of a value), the common base KorUtlParameterObject, the
// process-wide registry KorUtlParameterFactory that creates a parameter from
// its type name, and the conversions of parameter lists to text lines and of
// number lists to text.
//
// Ownership: a parameter made by the registry or by a creator belongs to the
// caller. A parameter list (KorArray<KorUtlParameter*>) owns nothing by
// itself: whoever fills it deletes its parameters.
#pragma once

#include <cstddef>

#include "BLIXutlExport.h"
#include "KorArray.h"
#include "KorString.h"

class BLIX_UTL_API KorUtlParameter {
 public:
  enum Category { builtin = 1, enumeration = 2, geometry_3d = 3, model_reference = 4 };

  KorUtlParameter() = default;
  KorUtlParameter(const KorUtlParameter&) {}
  KorUtlParameter& operator=(const KorUtlParameter&) { return *this; }
  virtual ~KorUtlParameter();

  virtual Category category() = 0;
  virtual const KorString& type() const = 0;
  virtual void set_name(const KorString& name) = 0;
  virtual const KorString& name() const = 0;
  // Sets the value from its text form; false (value kept) for text that does
  // not read.
  virtual bool set_value(const char* text) = 0;
  // The text form of the value.
  virtual void get_value_string(KorArray<KorString>& out) const = 0;
};

class BLIX_UTL_API KorUtlParameterObject : public KorUtlParameter {
 public:
  KorUtlParameterObject(KorUtlParameter::Category category, KorString type);
  KorUtlParameterObject(const KorUtlParameterObject& other) = default;
  KorUtlParameterObject& operator=(const KorUtlParameterObject& other) = default;
  ~KorUtlParameterObject() override;

  Category category() override { return category_; }
  const KorString& type() const override { return type_; }
  void set_name(const KorString& name) override { name_ = name; }
  const KorString& name() const override { return name_; }

 protected:
  void set_type(KorString type) { type_ = static_cast<KorString&&>(type); }

 private:
  KorUtlParameter::Category category_;
  KorString type_;
  KorString name_;
};

// A creator answers a new parameter (default value, empty name) when the type
// name is its own, else null.
using KorUtlParameterCreator = KorUtlParameter* (*)(KorString type);

// Registration object: constructing one appends its creator to the registry.
// The registry keeps the order of registration, asks its creators in that
// order (the first answer wins) and is never shortened: destroying a factory
// object leaves its creator registered.
class BLIX_UTL_API KorUtlParameterFactory {
 public:
  explicit KorUtlParameterFactory(KorUtlParameterCreator creator);
  KorUtlParameterFactory(const KorUtlParameterFactory&) = delete;
  KorUtlParameterFactory& operator=(const KorUtlParameterFactory& other) {
    creator_ = other.creator_;
    return *this;
  }
  ~KorUtlParameterFactory() {}

  // A new parameter of the named type, or null when no creator accepts it.
  static KorUtlParameter* create_parameter(KorString type);

  // The registered creators, in registration order (for inspection).
  static std::size_t n_creators();
  static KorUtlParameterCreator creator_at(std::size_t index);

 private:
  KorUtlParameterCreator creator_;
};

namespace kor_detail {
// The creators' test of a requested type name against their own: the first
// two characters first (most requests end there), then the whole name, exact
// and case-sensitive.
BLIX_UTL_API bool korutl_type_matches(const KorString& type, const char* own);
}  // namespace kor_detail

// Parameter lines: "     <name padded> : <type padded> = (<value>)", the
// names and type names of one list padded to their longest. `log` is accepted
// and left untouched.
BLIX_UTL_API void KorUtl_convert_parameter(const KorArray<KorUtlParameter*>& parameters, KorArray<KorString>& lines,
                                           KorArray<KorString>& log);
// Reads parameter lines into new parameters appended to `parameters` (emptied
// first, its pointers dropped, not deleted); the new parameters belong to the
// caller. Lines whose type no creator accepts are skipped.
BLIX_UTL_API void KorUtl_convert_parameter(const KorArray<KorString>& lines, KorArray<KorUtlParameter*>& parameters,
                                           KorArray<KorString>& log);

// Number lists: " 1, 2, 3 " (a leading blank, ", " between numbers and a
// final blank); an empty list is " ". Doubles are written so that they read
// back as the same values.
BLIX_UTL_API void KorUtl_convert_array(const KorArray<int>& values, KorString& text);
BLIX_UTL_API void KorUtl_convert_array(const KorArray<double>& values, KorString& text);
// Reads comma-separated numbers (always in the "C" syntax); true when at
// least one number was read. Stops at the first place where no number reads.
BLIX_UTL_API bool KorUtl_convert_array(const char* text, KorArray<int>& values);
BLIX_UTL_API bool KorUtl_convert_array(const char* text, KorArray<double>& values);
