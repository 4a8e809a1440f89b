// The common frame of the seven operator reflections: the table lookups and
// labels, the steps of set_option and get_option around each reflection's
// own option code, the parameter tests, and the operator creator.
#pragma once

#include <cstddef>

#include "KorAssert.h"
#include "KorUtlBuiltinParameter.h"
#include "KorUtlEnumParameter.h"
#include "KorUtlModelParameter.h"
#include "KorUtlOperatorFactory.h"
#include "KorUtlOperatorReflection.h"

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAtSetNoOperatorOrParameter = 61;
inline constexpr int kAtSetUnknownOption = 72;
inline constexpr int kAtSetWrongClass = 83;
inline constexpr int kAtSetNotSettable = 94;
inline constexpr int kAtGetParameterNotNull = 105;
inline constexpr int kAtGetNoOperator = 116;
inline constexpr int kAtGetIndexBeyond = 127;
inline constexpr int kAtGetNoBoundingElement = 138;
inline constexpr int kAtCreatorReflectionNotNull = 149;
inline constexpr int kAtOptionNameBeyond = 160;

// The reflection frame over a kernel operator of class Op, with the option
// table `Table` (an array of KorUtlOptionEntry) and the unit's source path.
template <class Op>
class KorUtlReflectionFrame : public KorUtlOperatorReflection {
 public:
  KorUtlReflectionFrame(Op* op, const KorUtlOptionEntry* table, std::size_t n, const char* source)
      : op_(op), table_(table), n_(n), source_(source) {}

  std::size_t n_options() const override { return n_; }
  const char* option_name(std::size_t index) const override {
    if (index >= n_) {
      report(kAtOptionNameBeyond);
      return "";
    }
    return table_[index].name;
  }
  KorString& option_label(std::size_t index, KorString& label) const override {
    label = index < n_ ? table_[index].label : "UnknownOption";
    return label;
  }
  KorString& option_label(const KorString& name, KorString& label) const override {
    return option_label(KorUtl_option_index(name.c_str(), table_, n_), label);
  }
  KorResult set_option(const KorUtlParameter* parameter) final {
    if (!op_ || !parameter) {
      report(kAtSetNoOperatorOrParameter);
      return KorResult();
    }
    before_lookup();
    const std::size_t index = KorUtl_option_index(parameter->name().c_str(), table_, n_);
    if (index < n_)
      write(index, *parameter);
    else
      report(kAtSetUnknownOption);
    complete();
    return KorResult();
  }
  KorResult get_option(std::size_t index, KorUtlParameter*& parameter) const final {
    if (parameter) report(kAtGetParameterNotNull);
    if (!op_) {
      report(kAtGetNoOperator);
      return KorResult();
    }
    if (index >= n_) {
      report(kAtGetIndexBeyond);
      return KorResult();
    }
    if (KorUtlParameter* made = read(index)) parameter = made;
    return KorResult();
  }

 protected:
  // Option `index` from the parameter (its class not yet tested).
  virtual void write(std::size_t index, const KorUtlParameter& parameter) = 0;
  // A new parameter for option `index`, or null for none.
  virtual KorUtlParameter* read(std::size_t index) const = 0;
  // Runs after the operator and parameter tests, before the lookup.
  virtual void before_lookup() {}
  // The completion step after every set_option past those tests.
  virtual void complete() {}

  void report(int at) const { qrt_soft_assertion(source_, at); }
  const char* name_of(std::size_t index) const { return table_[index].name; }

  // The parameter's value when it is of class P (soft assertion otherwise).
  template <class P, class V>
  bool value_of(const KorUtlParameter& parameter, V& value) const {
    const P* p = dynamic_cast<const P*>(&parameter);
    if (!p) {
      report(kAtSetWrongClass);
      return false;
    }
    p->get_value(value);
    return true;
  }
  bool bool_of(const KorUtlParameter& p, bool& v) const { return value_of<KorUtlBoolParameter>(p, v); }
  bool int_of(const KorUtlParameter& p, int& v) const { return value_of<KorUtlIntParameter>(p, v); }
  bool double_of(const KorUtlParameter& p, double& v) const { return value_of<KorUtlDoubleParameter>(p, v); }
  template <class E>
  bool enum_of(const KorUtlParameter& p, E& v) const {
    return value_of<KorUtlEnumParameter<E>>(p, v);
  }
  // The entity of an item parameter of class T read into `entity` (the item
  // itself reports a variable that is not null on entry).
  template <class T>
  bool item_of(const KorUtlParameter& parameter, T*& entity) const {
    const auto* p = dynamic_cast<const KorUtlModelItemParameter<T>*>(&parameter);
    if (!p) {
      report(kAtSetWrongClass);
      return false;
    }
    p->get_value(entity);
    return true;
  }
  template <class T>
  bool collection_of(const KorUtlParameter& parameter, KorArray<T*>& entities) const {
    const auto* p = dynamic_cast<const KorUtlModelCollectionParameter<T>*>(&parameter);
    if (!p) {
      report(kAtSetWrongClass);
      return false;
    }
    p->get_value(entities);
    return true;
  }

  KorUtlParameter* make_bool(std::size_t index, bool value) const {
    return new KorUtlBoolParameter(name_of(index), value);
  }
  KorUtlParameter* make_int(std::size_t index, int value) const {
    return new KorUtlIntParameter(name_of(index), value);
  }
  KorUtlParameter* make_double(std::size_t index, double value) const {
    return new KorUtlDoubleParameter(name_of(index), value);
  }
  template <class E>
  KorUtlParameter* make_enum(std::size_t index, E value) const {
    return new KorUtlEnumParameter<E>(name_of(index), value);
  }
  template <class T>
  KorUtlParameter* make_item(std::size_t index, const char* reference) const {
    return new KorUtlModelItemParameter<T>(name_of(index), reference, nullptr);
  }
  template <class T>
  KorUtlParameter* make_collection(std::size_t index, const char* reference) const {
    return new KorUtlModelCollectionParameter<T>(name_of(index), reference, nullptr);
  }

  Op* op_;

 private:
  const KorUtlOptionEntry* table_;
  std::size_t n_;
  const char* source_;
};

// The operator creator of reflection R over operator class Op with the id;
// `make` builds the operator with its default settings.
template <class Op, class R>
bool korutl_create_operator(const char* own_id, const char* source, Op* (*make)(), KorString& id, KorGtOperator*& op,
                            KorUtlOperatorReflection*& reflection, bool create) {
  if (!create) {
    id = own_id;
    return true;
  }
  if (reflection) qrt_soft_assertion(source, kAtCreatorReflectionNotNull);
  reflection = nullptr;
  Op* typed = nullptr;
  if (op) {
    typed = dynamic_cast<Op*>(op);
    if (!typed) return false;
    id = own_id;
  } else {
    if (id != own_id) return false;
    typed = make();
    op = typed;
  }
  if (!typed) return false;
  reflection = new R(typed);
  return true;
}
}  // namespace kor_detail

// The seven creators, registered in table order by the library's one
// registration unit.
bool KorUtl_create_korgtshellalign(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                   bool create);
bool KorUtl_create_korbtshellreassembly(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                        bool create);
bool KorUtl_create_korbtshellintersection(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                          bool create);
bool KorUtl_create_korbtshelloffset(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                    bool create);
bool KorUtl_create_korbtshelltrim(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                  bool create);
bool KorUtl_create_korbtwireextend(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                   bool create);
bool KorUtl_create_korbtwireprojection(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                       bool create);
