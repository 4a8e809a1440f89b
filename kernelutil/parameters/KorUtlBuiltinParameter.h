// Built-in parameters: a boolean, an integer, a double and an array of
// integers, with their text forms.
//   bool    reads "1" "T" "t" / "0" "F" "f", or "TRUE" / "FALSE" in any case;
//           writes "TRUE" or "FALSE"
//   int     reads as the C conversion "%i" (sign, "0x" hexadecimal, leading
//           "0" octal, text after the number ignored); writes decimal
//   double  reads as "%lf" in the "C" syntax; writes "%lf" (six decimals)
//           when that text reads back as the same double, otherwise the
//           shortest text that does (1e-07, 0.004363323129985824)
//   int[]   a number list (KorUtl_convert_array): " 1, 2, 3 "
// Integers beyond the int range and non-finite doubles are refused like
// unreadable text. The process locale is never changed.
#pragma once

#include "KorUtlParameter.h"

class BLIX_UTL_API KorUtlBoolParameter : public KorUtlParameterObject {
 public:
  static constexpr const char* type_name_ = "bool";

  KorUtlBoolParameter(bool value = true);  // NOLINT: the value is the parameter
  KorUtlBoolParameter(KorString name, bool value);
  KorUtlBoolParameter(const KorUtlBoolParameter&) = default;
  KorUtlBoolParameter& operator=(const KorUtlBoolParameter&) = default;
  ~KorUtlBoolParameter() override;

  static KorUtlParameter* create_instance(KorString type);

  void set_value(bool value) { value_ = value; }
  void get_value(bool& value) const { value = value_; }
  bool set_value(const char* text) override;
  void get_value_string(KorArray<KorString>& out) const override;

 private:
  bool value_;
};

class BLIX_UTL_API KorUtlIntParameter : public KorUtlParameterObject {
 public:
  static constexpr const char* type_name_ = "int";

  KorUtlIntParameter(int value = 0);  // NOLINT: the value is the parameter
  KorUtlIntParameter(KorString name, int value);
  KorUtlIntParameter(const KorUtlIntParameter&) = default;
  KorUtlIntParameter& operator=(const KorUtlIntParameter&) = default;
  ~KorUtlIntParameter() override;

  static KorUtlParameter* create_instance(KorString type);

  void set_value(int value) { value_ = value; }
  void get_value(int& value) const { value = value_; }
  bool set_value(const char* text) override;
  void get_value_string(KorArray<KorString>& out) const override;

 private:
  int value_;
};

class BLIX_UTL_API KorUtlDoubleParameter : public KorUtlParameterObject {
 public:
  static constexpr const char* type_name_ = "double";

  KorUtlDoubleParameter(double value = 0.0);  // NOLINT: the value is the parameter
  KorUtlDoubleParameter(KorString name, double value);
  KorUtlDoubleParameter(const KorUtlDoubleParameter&) = default;
  KorUtlDoubleParameter& operator=(const KorUtlDoubleParameter&) = default;
  ~KorUtlDoubleParameter() override;

  static KorUtlParameter* create_instance(KorString type);

  void set_value(double value) { value_ = value; }
  void get_value(double& value) const { value = value_; }
  bool set_value(const char* text) override;
  void get_value_string(KorArray<KorString>& out) const override;

 private:
  double value_;
};

class BLIX_UTL_API KorUtlIntArrayParameter : public KorUtlParameterObject {
 public:
  static constexpr const char* type_name_ = "int[]";

  // The values are copied; null leaves the array empty.
  KorUtlIntArrayParameter(const KorArray<int>* values = nullptr);  // NOLINT: the values are the parameter
  KorUtlIntArrayParameter(KorString name, const KorArray<int>* values);
  KorUtlIntArrayParameter(const KorUtlIntArrayParameter&) = default;
  KorUtlIntArrayParameter& operator=(const KorUtlIntArrayParameter&) = default;
  ~KorUtlIntArrayParameter() override;

  static KorUtlParameter* create_instance(KorString type);

  void set_value(const KorArray<int>& values) {
    if (&values != &values_) values_ = values;
  }
  void get_value(KorArray<int>& values) const {
    if (&values != &values_) values = values_;
  }
  bool set_value(const char* text) override;
  void get_value_string(KorArray<KorString>& out) const override;

 private:
  KorArray<int> values_;
};

// Does nothing: the built-in kinds are registered when the library is loaded.
BLIX_UTL_API void KorUtl_load_builtin_parameter();
