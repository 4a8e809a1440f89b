// Enumeration parameters: a value of one of eleven kernel enumerations as a
// typed parameter, printed as the name of its value and set from a name.
// Each enumeration has a type name and a value-name table (below); a text
// names an entry when it equals the entry's name, or the part of the name
// after its last colon, ignoring case ("g2" names "KorAp::G2"), or, failing
// that, when it is a decimal index below the table size ("1"). An index is a
// position in the table, not an enumeration value: in the table of
// KorBt::WireContinuationType the values begin at 1.
#pragma once

#include <cstddef>

#include "KorBt.h"
#include "KorCg.h"
#include "KorGt.h"
#include "KorGtApproximationOptions.h"
#include "KorPair.h"
#include "KorSb.h"
#include "KorUtlParameter.h"

// The library's generic enumeration type: a table of KorPair<KorUtlEnum,
// KorString> has the form of every value-name table.
enum KorUtlEnum : int {};

// The index of the entry of `table` that `text` names, or `count` when it
// names none (also for a null text or table).
BLIX_UTL_API std::size_t KorUtl_enum_index(const char* text, const KorPair<KorUtlEnum, KorString>* table,
                                           std::size_t count);

// Does nothing: the enumeration kinds are registered when the library is
// loaded.
BLIX_UTL_API void KorUtl_load_enum_parameter();

class BLIX_UTL_API KorUtlEnumOption : public KorUtlParameterObject {
 public:
  explicit KorUtlEnumOption(KorString type);
  KorUtlEnumOption(const KorUtlEnumOption&) = default;
  KorUtlEnumOption& operator=(const KorUtlEnumOption&) = default;
  ~KorUtlEnumOption() override;

  virtual std::size_t n_values() const = 0;
  // The full name of the entry at `index`; an index not below n_values()
  // reports a soft assertion and gives an empty text.
  virtual const KorString& value_name(std::size_t index) const = 0;
  // The index of the stored value; n_values() (and a soft assertion) when the
  // value stands in no entry.
  virtual void get_index(std::size_t& index) const = 0;
  // Stores the value of the entry at `index`; an index not below n_values()
  // reports a soft assertion and changes nothing.
  virtual void set_index(std::size_t index) = 0;
};

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAtEnumTextNamesNothing = 118;
inline constexpr int kAtEnumValueNotInTable = 140;
inline constexpr int kAtEnumIndexBeyondTable = 162;

template <class E>
struct KorUtlEnumEntry {
  E value;
  const char* name;
};

// Type name and value-name table of each enumeration, in index order.
template <class E>
struct KorUtlEnumTable;

template <>
struct KorUtlEnumTable<KorSb::RemoveSegmentStrategy> {
  static constexpr const char* type_name = "RemoveSegmentStrategy";
  static constexpr KorUtlEnumEntry<KorSb::RemoveSegmentStrategy> entries[] = {
      {KorSb::SegmentLengthRanked, "KorSb::SegmentLengthRanked"},
      {KorSb::UniformlyDistributedSegments, "KorSb::UniformlyDistributedSegments"}};
};
template <>
struct KorUtlEnumTable<KorAp::CellFusionType> {
  static constexpr const char* type_name = "CellFusionType";
  static constexpr KorUtlEnumEntry<KorAp::CellFusionType> entries[] = {
      {KorAp::DisableCellFusion, "KorAp::DisableCellFusion"},
      {KorAp::EnableCellFusionWithoutDivision, "KorAp::EnableCellFusionWithoutDivision"},
      {KorAp::EnableCellFusionWithDivision, "KorAp::EnableCellFusionWithDivision"},
      {KorAp::EnableCellFusionWithG2Only, "KorAp::EnableCellFusionWithG2Only"}};
};
template <>
struct KorUtlEnumTable<KorAp::TransitionQualityDevType> {
  static constexpr const char* type_name = "TransitionQualityDevType";
  static constexpr KorUtlEnumEntry<KorAp::TransitionQualityDevType> entries[] = {
      {KorAp::SurfDeviation, "KorAp::SurfDeviation"},
      {KorAp::DurixDeviation, "KorAp::DurixDeviation"},
      {KorAp::DurixDeviationG3Mirrored, "KorAp::DurixDeviationG3Mirrored"}};
};
template <>
struct KorUtlEnumTable<KorAp::TransitionQuality> {
  static constexpr const char* type_name = "ApTransitionQuality";
  static constexpr KorUtlEnumEntry<KorAp::TransitionQuality> entries[] = {{KorAp::G0, "KorAp::G0"},
                                                                          {KorAp::G1, "KorAp::G1"},
                                                                          {KorAp::G2, "KorAp::G2"},
                                                                          {KorAp::G3, "KorAp::G3"},
                                                                          {KorAp::G_inf, "KorAp::G_inf"}};
};
template <>
struct KorUtlEnumTable<KorAp::RefineStrategy> {
  static constexpr const char* type_name = "RefineStrategy";
  static constexpr KorUtlEnumEntry<KorAp::RefineStrategy> entries[] = {
      {KorAp::UNLIMITED_BISECTION, "KorAp::UNLIMITED_BISECTION"},
      {KorAp::LIMITED_BISECTION, "KorAp::LIMITED_BISECTION"},
      {KorAp::UNLIMITED_UNIFORM, "KorAp::UNLIMITED_UNIFORM"},
      {KorAp::LIMITED_UNIFORM, "KorAp::LIMITED_UNIFORM"},
      {KorAp::NO_REFINE, "KorAp::NO_REFINE"}};
};
template <>
struct KorUtlEnumTable<KorCg::TransitionQuality> {
  static constexpr const char* type_name = "TransitionQuality";
  static constexpr KorUtlEnumEntry<KorCg::TransitionQuality> entries[] = {
      {KorCg::DC, "KorCg::DC"},       {KorCg::C0, "KorCg::C0"},  {KorCg::G1, "KorCg::G1"}, {KorCg::C1, "KorCg::C1"},
      {KorCg::G2, "KorCg::G2"},       {KorCg::C2, "KorCg::C2"},  {KorCg::G3, "KorCg::G3"}, {KorCg::C3, "KorCg::C3"},
      {KorCg::C_inf, "KorCg::C_inf"}, {KorCg::Max, "KorCg::Max"}};
};
template <>
struct KorUtlEnumTable<KorGt::SideIndicator> {
  static constexpr const char* type_name = "SideIndicator";
  static constexpr KorUtlEnumEntry<KorGt::SideIndicator> entries[] = {{KorGt::SIDE_UNKNOWN, "KorGt::SIDE_UNKNOWN"},
                                                                      {KorGt::LEFT_SIDE, "KorGt::LEFT_SIDE"},
                                                                      {KorGt::RIGHT_SIDE, "KorGt::RIGHT_SIDE"}};
};
template <>
struct KorUtlEnumTable<KorGt::OperatorMode> {
  static constexpr const char* type_name = "OperatorMode";
  static constexpr KorUtlEnumEntry<KorGt::OperatorMode> entries[] = {
      {KorGt::SHAPE_BIASED, "KorGt::SHAPE_BIASED"}, {KorGt::ACCURACY_BIASED, "KorGt::ACCURACY_BIASED"}};
};
template <>
struct KorUtlEnumTable<KorGtApproximationOptions::BetteringStrategy> {
  static constexpr const char* type_name = "BetteringStrategy";
  static constexpr KorUtlEnumEntry<KorGtApproximationOptions::BetteringStrategy> entries[] = {
      {KorGtApproximationOptions::None, "None"},
      {KorGtApproximationOptions::IncreaseOrderOnly, "IncreaseOrderOnly"},
      {KorGtApproximationOptions::IncreaseSegmentationOnly, "IncreaseSegmentationOnly"},
      {KorGtApproximationOptions::IncreaseOrderPrimarily, "IncreaseOrderPrimarily"},
      {KorGtApproximationOptions::IncreaseSegmentationPrimarily, "IncreaseSegmentationPrimarily"}};
};
template <>
struct KorUtlEnumTable<KorBt::WireExtendType> {
  static constexpr const char* type_name = "WireExtendType";
  static constexpr KorUtlEnumEntry<KorBt::WireExtendType> entries[] = {{KorBt::None, "None"},
                                                                       {KorBt::ToFaceBoundary, "ToFaceBoundary"},
                                                                       {KorBt::ToShellBoundary, "ToShellBoundary"},
                                                                       {KorBt::ToSurfaceBoundary, "ToSurfaceBoundary"},
                                                                       {KorBt::ToObject, "ToObject"},
                                                                       {KorBt::ByValue, "ByValue"}};
};
template <>
struct KorUtlEnumTable<KorBt::WireContinuationType> {
  static constexpr const char* type_name = "WireContinuationType";
  static constexpr KorUtlEnumEntry<KorBt::WireContinuationType> entries[] = {
      {KorBt::G1_Continuation, "G1_Continuation"}, {KorBt::G2_Continuation, "G2_Continuation"}};
};

// Whether `text` names the entry `name`: equal ignoring case, or equal to the
// part after the last colon of `name` ignoring case.
BLIX_UTL_API bool korutl_enum_name_matches(const char* text, const KorString& name);
// The index that `text` gives as a decimal number below `count`, else `count`.
BLIX_UTL_API std::size_t korutl_enum_index_text(const char* text, std::size_t count);
BLIX_UTL_API void korutl_enum_report(int at);
// The empty name that value_name gives for an index beyond the table.
BLIX_UTL_API const KorString& korutl_enum_no_name();

template <class E>
std::size_t korutl_enum_lookup(const char* text, const KorPair<E, KorString>* table, std::size_t count) {
  if (!text || !table) return count;
  for (std::size_t i = 0; i < count; ++i) {
    if (korutl_enum_name_matches(text, table[i].second)) return i;
  }
  return korutl_enum_index_text(text, count);
}
}  // namespace kor_detail

template <class E>
class KorUtlEnumParameter : public KorUtlEnumOption {
  using Table = kor_detail::KorUtlEnumTable<E>;

 public:
  static constexpr const char* type_name_ = Table::type_name;
  static constexpr std::size_t n_values_ = sizeof(Table::entries) / sizeof(Table::entries[0]);

  // The value-name table, built on first use (so that it exists whenever a
  // parameter does, whatever the order of static construction).
  static const KorPair<E, KorString>* value_names() {
    static const struct Names {
      KorPair<E, KorString> entries[n_values_];
      Names() {
        for (std::size_t i = 0; i < n_values_; ++i) entries[i] = {Table::entries[i].value, Table::entries[i].name};
      }
    } names;
    return names.entries;
  }

  KorUtlEnumParameter() : KorUtlEnumOption(type_name_), value_(Table::entries[0].value) {}
  // The value is stored as given, also when it stands in no entry.
  KorUtlEnumParameter(KorString name, const E& value) : KorUtlEnumOption(type_name_), value_(value) { set_name(name); }
  KorUtlEnumParameter(const KorUtlEnumParameter&) = default;
  KorUtlEnumParameter& operator=(const KorUtlEnumParameter&) = default;

  static KorUtlParameter* create_instance(KorString type) {
    return kor_detail::korutl_type_matches(type, type_name_) ? new KorUtlEnumParameter<E>() : nullptr;
  }

  void get_value(E& value) const { value = value_; }
  void set_value(const E& value) { value_ = value; }

  bool set_value(const char* text) override {
    const std::size_t index = kor_detail::korutl_enum_lookup(text, value_names(), n_values_);
    if (index >= n_values_) {
      kor_detail::korutl_enum_report(kor_detail::kAtEnumTextNamesNothing);
      return false;
    }
    set_index(index);
    return true;
  }
  void get_value_string(KorArray<KorString>& out) const override {
    std::size_t index = n_values_;
    get_index(index);
    out.set_size(1);
    out[0] = index < n_values_ ? value_names()[index].second : KorString("--- no value ---");
  }
  std::size_t n_values() const override { return n_values_; }
  const KorString& value_name(std::size_t index) const override {
    if (index >= n_values_) {
      kor_detail::korutl_enum_report(kor_detail::kAtEnumIndexBeyondTable);
      return kor_detail::korutl_enum_no_name();
    }
    return value_names()[index].second;
  }
  void get_index(std::size_t& index) const override {
    index = n_values_;
    for (std::size_t i = 0; i < n_values_; ++i) {
      if (value_names()[i].first == value_) {
        index = i;
        return;
      }
    }
    kor_detail::korutl_enum_report(kor_detail::kAtEnumValueNotInTable);
  }
  void set_index(std::size_t index) override {
    if (index >= n_values_) {
      kor_detail::korutl_enum_report(kor_detail::kAtEnumIndexBeyondTable);
      return;
    }
    value_ = value_names()[index].first;
  }

 private:
  E value_;
};
