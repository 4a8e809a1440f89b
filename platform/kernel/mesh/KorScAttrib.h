// Attributes of mesh elements: the base KorScAttrib, the value attributes
// KorScDoubleAttrib and KorScIntAttrib, and KorScAttribFactory, which makes a
// fresh attribute of a given kind.
//
// Ownership: an attribute handed to a mesh element (set_attribute) belongs to
// that element from then on. The element deletes it through the virtual
// destructor when the attribute is removed or replaced, and when the element
// or its mesh goes. An attribute belongs to at most one element at a time;
// elements refuse an attribute that another element holds.
#pragma once

#include "KorMeshExport.h"
#include "KorObject.h"
#include "KorString.h"

class KorScElement;

// Kinds of mesh attributes. Attributes defined outside the kernel (records
// hung on mesh elements by their users) are of kind ScAttribGeneric.
enum KorScAttribType : int {
  ScAttribGeneric = 0,
  ScAttribInt = 1,
  ScAttribDouble = 8,
};

class KOR_MESH_API KorScAttrib : public KorDynObj {
  KOR_DECLARE_TYPE(KorScAttrib, KorDynObj)
 public:
  KorScAttrib() = default;
  // A copy starts unattached.
  KorScAttrib(const KorScAttrib& other) : KorDynObj(other) {}
  KorScAttrib& operator=(const KorScAttrib& other) {
    KorDynObj::operator=(other);
    return *this;
  }
  // An attribute deleted while an element holds it first leaves the element
  // (which then has no attribute), so that it is never deleted twice.
  ~KorScAttrib() override;

  // Whether the attribute is of the given kind.
  virtual bool isA(KorScAttribType kind) const { return kind == attrib_type(); }
  bool isA(int kind) const { return isA(static_cast<KorScAttribType>(kind)); }
  // The attribute's kind (ScAttribGeneric unless a value attribute).
  virtual KorScAttribType attrib_type() const { return ScAttribGeneric; }

  // A new unattached copy owned by the caller, or null when the attribute
  // does not follow its element into copies of the mesh (the default).
  KorScAttrib* clone() const override { return nullptr; }

  // The element holding the attribute, null while unattached.
  const KorScElement* holder() const { return holder_; }

 private:
  friend class KorScElement;
  const KorScElement* holder_ = nullptr;
};

// One double value on a mesh element (feature values, curvatures, deviations
// for coloured display).
class KOR_MESH_API KorScDoubleAttrib : public KorScAttrib {
  KOR_DECLARE_TYPE(KorScDoubleAttrib, KorScAttrib)
 public:
  using KorScAttrib::isA;
  explicit KorScDoubleAttrib(double value = 0.0) : value_(value) {}
  KorScAttribType attrib_type() const override { return ScAttribDouble; }
  KorScDoubleAttrib* clone() const override { return new KorScDoubleAttrib(*this); }

  double value() const { return value_; }
  void set_value(double value) { value_ = value; }

  // The attribute as a double attribute, null when it is none (or null).
  static KorScDoubleAttrib* cast(KorScAttrib* attribute);
  static const KorScDoubleAttrib* cast(const KorScAttrib* attribute);

 private:
  double value_;
};

// One integer value on a mesh element (marks, classes, counters).
class KOR_MESH_API KorScIntAttrib : public KorScAttrib {
  KOR_DECLARE_TYPE(KorScIntAttrib, KorScAttrib)
 public:
  using KorScAttrib::isA;
  explicit KorScIntAttrib(long value = 0) : value_(value) {}
  KorScAttribType attrib_type() const override { return ScAttribInt; }
  KorScIntAttrib* clone() const override { return new KorScIntAttrib(*this); }

  long value() const { return value_; }
  void set_value(long value) { value_ = value; }

  static KorScIntAttrib* cast(KorScAttrib* attribute);
  static const KorScIntAttrib* cast(const KorScAttrib* attribute);

 private:
  long value_;
};

class KOR_MESH_API KorScAttribFactory {
 public:
  // A new attribute of the given kind with a zero value, owned by the caller
  // until it is handed to an element: ScAttribDouble (8) a KorScDoubleAttrib,
  // ScAttribInt (1) a KorScIntAttrib. Null for any other kind (generic
  // attributes are defined by their users and made with new).
  static KorScAttrib* generate(int kind);
};
