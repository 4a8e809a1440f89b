// Model item and collection parameters: a reference text that is resolved
// against a kernel container (the model) into one entity of class T
// (KorUtlModelItemParameter) or a list of them (KorUtlModelCollectionParameter),
// for T one of KorBrVertex, KorBrEdge, KorBrFace, KorBrWire, KorBrShell. The
// type name of an item is T's kernel type name ("KorBrFace"), that of a
// collection the same followed by "[]". The entities belong to the model,
// never to the parameter. The text form of the value is the reference text.
#pragma once

#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorUtlParameter.h"

class BLIX_UTL_API KorUtlModelReference : public KorUtlParameterObject {
 public:
  explicit KorUtlModelReference(KorString type);
  KorUtlModelReference(const KorUtlModelReference&) = default;
  KorUtlModelReference& operator=(const KorUtlModelReference&) = default;
  ~KorUtlModelReference() override;

  virtual const KorString& reference() const = 0;
  // Finds the entities in `model`; false for a null model (the earlier result
  // stays) and when nothing of the class was found.
  virtual bool resolve(KorBrContainer* model) = 0;
  virtual void append_entities(KorArray<KorCgEntity*>& entities) const = 0;
  virtual const KorString* entity_type() const = 0;
  virtual bool is_single() const = 0;
  virtual bool is_resolved() const = 0;
};

// The registry's creator of the ten model kinds: an optional "[]" (after at
// least one character) makes a collection; the rest is compared over its own
// length with the type names of vertex, edge, face, wire and shell in this
// order, so that a leading part ("KorBr") gives the first class it begins.
BLIX_UTL_API KorUtlParameter* KorUtl_create_model_parameter(KorString type);

// Does nothing: the model kinds are registered when the library is loaded.
BLIX_UTL_API void KorUtl_load_model_parameter();

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAtModelItemVariableNotNull = 95;

BLIX_UTL_API void korutl_model_report(int at);
// The kernel's lookup of `reference` in `model` for the type name `type`.
BLIX_UTL_API void korutl_model_extract(KorBrContainer* model, const KorString& reference, const KorString* type,
                                       const KorCgEntity*& entity, KorArray<const KorCgEntity*>& entities);
}  // namespace kor_detail

template <class T>
class KorUtlModelItemParameter : public KorUtlModelReference {
 public:
  KorUtlModelItemParameter() : KorUtlModelReference(*T::type_id()) {}
  KorUtlModelItemParameter(KorString name, KorString reference, T* entity)
      : KorUtlModelReference(*T::type_id()), reference_(static_cast<KorString&&>(reference)), entity_(entity) {
    set_name(name);
  }
  KorUtlModelItemParameter(const KorUtlModelItemParameter&) = default;
  KorUtlModelItemParameter& operator=(const KorUtlModelItemParameter&) = default;

  bool set_value(const char* text) override {
    reference_ = text;
    return true;
  }
  void get_value_string(KorArray<KorString>& out) const override {
    out.set_size(1);
    out[0] = reference_;
  }
  const KorString& reference() const override { return reference_; }
  bool resolve(KorBrContainer* model) override {
    if (!model) return false;
    entity_ = nullptr;
    const KorCgEntity* found = nullptr;
    KorArray<const KorCgEntity*> list;
    kor_detail::korutl_model_extract(model, reference_, T::type_id(), found, list);
    entity_ = const_cast<T*>(dynamic_cast<const T*>(found));
    return entity_ != nullptr;
  }
  void append_entities(KorArray<KorCgEntity*>& entities) const override { entities.append(entity_); }
  const KorString* entity_type() const override { return T::type_id(); }
  bool is_single() const override { return true; }
  bool is_resolved() const override { return entity_ != nullptr; }

  // The entity (null when unresolved); true when there is one. A variable
  // that already holds a pointer is reported and overwritten.
  bool get_value(T*& entity) const {
    if (entity) kor_detail::korutl_model_report(kor_detail::kAtModelItemVariableNotNull);
    entity = entity_;
    return entity_ != nullptr;
  }

 private:
  KorString reference_;
  T* entity_ = nullptr;
};

template <class T>
class KorUtlModelCollectionParameter : public KorUtlModelReference {
 public:
  KorUtlModelCollectionParameter() : KorUtlModelReference(*T::type_id()) { set_type(*T::type_id() + "[]"); }
  KorUtlModelCollectionParameter(KorString name, KorString reference, const KorArray<T*>* entities)
      : KorUtlModelCollectionParameter() {
    if (entities) entities_ = *entities;
    set_name(name);
    reference_ = static_cast<KorString&&>(reference);
  }
  KorUtlModelCollectionParameter(const KorUtlModelCollectionParameter&) = default;
  KorUtlModelCollectionParameter& operator=(const KorUtlModelCollectionParameter&) = default;

  bool set_value(const char* text) override {
    reference_ = text;
    return true;
  }
  void get_value_string(KorArray<KorString>& out) const override {
    out.set_size(1);
    out[0] = reference_;
  }
  const KorString& reference() const override { return reference_; }
  bool resolve(KorBrContainer* model) override {
    if (!model) return false;
    entities_.set_size(0);
    const KorCgEntity* found = nullptr;
    KorArray<const KorCgEntity*> list;
    kor_detail::korutl_model_extract(model, reference_, T::type_id(), found, list);
    for (const KorCgEntity* e : list) {
      if (const T* t = dynamic_cast<const T*>(e)) entities_.append(const_cast<T*>(t));
    }
    return !entities_.empty();
  }
  void append_entities(KorArray<KorCgEntity*>& entities) const override {
    for (T* e : entities_) entities.append(e);
  }
  const KorString* entity_type() const override { return T::type_id(); }
  bool is_single() const override { return false; }
  bool is_resolved() const override { return !entities_.empty(); }

  // A copy of the entities; true when there is at least one.
  bool get_value(KorArray<T*>& entities) const {
    if (&entities != &entities_) entities = entities_;
    return !entities_.empty();
  }

 private:
  KorString reference_;
  KorArray<T*> entities_;
};
