// 3D value parameters: a point, a vector, a direction or a line of the
// kernel as a typed parameter ("Point", "Vector", "Direction", "Line"), with
// the array form x, y, z and the text form of a number list (" 1, 2, 3 ").
// A line has neither: its array and text operations report a soft assertion
// and leave it unchanged.
#pragma once

#include "Kor3d.h"
#include "KorUtlParameter.h"

// The array interface of the 3D kinds.
class BLIX_UTL_API KorUtl3dReference : public KorUtlParameterObject {
 public:
  explicit KorUtl3dReference(KorString type);
  KorUtl3dReference(const KorUtl3dReference&) = default;
  KorUtl3dReference& operator=(const KorUtl3dReference&) = default;
  ~KorUtl3dReference() override;

  using KorUtlParameter::set_value;
  virtual std::size_t n_values() const = 0;
  virtual void get_value(KorArray<double>& values) const = 0;
  virtual void set_value(const KorArray<double>& values) = 0;
};

// Values 0, 1, 2 become x, y, z (the direction is made unit). Fewer than
// three values: a soft assertion and the value stays as it was.
BLIX_UTL_API void KorUtl_set_value(const KorArray<double>& values, Kor3dPoint& p);
BLIX_UTL_API void KorUtl_set_value(const KorArray<double>& values, Kor3dVector& v);
BLIX_UTL_API void KorUtl_set_value(const KorArray<double>& values, Kor3dDirection& d);
// A line has no array form: soft assertion, `l` unchanged.
BLIX_UTL_API void KorUtl_set_value(const KorArray<double>& values, Kor3dLine& l);
// `values` becomes exactly x, y, z.
BLIX_UTL_API void KorUtl_get_value(const Kor3dPoint& p, KorArray<double>& values);
BLIX_UTL_API void KorUtl_get_value(const Kor3dVector& v, KorArray<double>& values);
BLIX_UTL_API void KorUtl_get_value(const Kor3dDirection& d, KorArray<double>& values);
// A line has no array form: soft assertion, `values` unchanged.
BLIX_UTL_API void KorUtl_get_value(const Kor3dLine& l, KorArray<double>& values);

// The shared parts of the text operations of the template below.
namespace kor_detail {
// The type name of T: "Point", "Vector", "Direction", "Line".
template <class T>
struct Kor3dParameterName;
template <>
struct Kor3dParameterName<Kor3dPoint> {
  static constexpr const char* text = "Point";
};
template <>
struct Kor3dParameterName<Kor3dVector> {
  static constexpr const char* text = "Vector";
};
template <>
struct Kor3dParameterName<Kor3dDirection> {
  static constexpr const char* text = "Direction";
};
template <>
struct Kor3dParameterName<Kor3dLine> {
  static constexpr const char* text = "Line";
};
// Reports the line's missing array or text form.
BLIX_UTL_API void kor3d_line_has_no_array_form();
// Reads a number list; false (value unchanged) when it holds fewer than three
// numbers.
BLIX_UTL_API bool kor3d_read_three(const char* text, KorArray<double>& values);
}  // namespace kor_detail

template <class T>
class KorUtl3dParameter : public KorUtl3dReference {
 public:
  KorUtl3dParameter() : KorUtl3dReference(kor_detail::Kor3dParameterName<T>::text) {
    if constexpr (std::is_same_v<T, Kor3dDirection>) value_ = Kor3dDirection::z_dir();
  }

  static KorUtlParameter* create_instance(KorString type) {
    return kor_detail::korutl_type_matches(type, kor_detail::Kor3dParameterName<T>::text) ? new KorUtl3dParameter<T>()
                                                                                          : nullptr;
  }

  const T& value() const { return value_; }

  bool set_value(const char* text) override {
    KorArray<double> values;
    if constexpr (std::is_same_v<T, Kor3dLine>) {
      const bool read = KorUtl_convert_array(text, values);
      kor_detail::kor3d_line_has_no_array_form();
      return read;
    } else {
      if (!kor_detail::kor3d_read_three(text, values)) return false;
      KorUtl_set_value(values, value_);
      return true;
    }
  }
  void get_value_string(KorArray<KorString>& out) const override {
    KorArray<double> values;
    if constexpr (std::is_same_v<T, Kor3dLine>) {
      kor_detail::kor3d_line_has_no_array_form();
    } else {
      KorUtl_get_value(value_, values);
    }
    out.set_size(1);
    KorUtl_convert_array(values, out[0]);
  }
  std::size_t n_values() const override {
    if constexpr (std::is_same_v<T, Kor3dLine>) {
      kor_detail::kor3d_line_has_no_array_form();
      return 0;
    } else {
      return 3;
    }
  }
  void get_value(KorArray<double>& values) const override { KorUtl_get_value(value_, values); }
  void set_value(const KorArray<double>& values) override { KorUtl_set_value(values, value_); }

 private:
  T value_{};
};

// Does nothing: the 3D kinds are registered when the library is loaded.
BLIX_UTL_API void KorUtl_load_3d_parameter();
