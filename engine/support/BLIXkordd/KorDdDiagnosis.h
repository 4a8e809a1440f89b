// KorDdDiagnosis: the base of the diagnosis settings objects, a kernel object
// (KorObject) without data of its own; concrete, so that it can be copied and
// cloned. Also kor_dd_cast, the checked cast that every settings class uses.
#pragma once

#include "BLIXkorddExport.h"
#include "KorJournal.h"
#include "KorObject.h"

// The object as a T when its isA accepts T's type name; null otherwise (null
// included). T may be const-qualified.
template <class T, class From>
T* kor_dd_cast(From* object) {
  return object && object->isA(T::type_id()) ? static_cast<T*>(object) : nullptr;
}

class BLIX_KORDD_API KorDdDiagnosis : public KorObject {
  KOR_DECLARE_TYPE(KorDdDiagnosis, KorObject)

 public:
  KorDdDiagnosis() = default;
  // Copies the kernel object part (a fresh identity, no references).
  KorDdDiagnosis(const KorDdDiagnosis& other) : KorObject(other) {}
  KorDdDiagnosis& operator=(const KorDdDiagnosis& other);
  ~KorDdDiagnosis() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // At a level above 1: the indentation of `indent`, "KorDdDiagnosis" and the
  // end of the line; nothing else at any level.
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a diagnosis settings object, otherwise null.
  static KorDdDiagnosis* cast(KorDynObj* object) { return kor_dd_cast<KorDdDiagnosis>(object); }
  static const KorDdDiagnosis* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdDiagnosis>(object); }
};
