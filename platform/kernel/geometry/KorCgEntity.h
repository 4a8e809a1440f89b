// KorCgEntity: the base of every kernel curve, surface, polygon and B-rep
// entity: the object model (type name, isA, clone), validity, bounding box,
// rigid or affine transformation, the attribute list with the name attribute
// (KorNameAttrib), and the process-wide delete notification.
#pragma once

#include <cstddef>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorGeometryExport.h"
#include "KorObject.h"
#include "KorResult.h"
#include "KorString.h"

// The name of a kernel entity. Names travel with copies (propagate() is true)
// and may be shared by several entities (sharable() is true).
class KOR_GEOMETRY_API KorNameAttrib : public KorAttrib {
  KOR_DECLARE_TYPE(KorNameAttrib, KorAttrib)
 public:
  KorNameAttrib() = default;
  explicit KorNameAttrib(const KorString& name) : name_(name) {}
  KorNameAttrib* clone() const override { return new KorNameAttrib(*this); }

  const KorString& get_name() const { return name_; }
  void set_name(const KorString& name) { name_ = name; }
  bool propagate() const override { return true; }

 private:
  KorString name_;
};

class KOR_GEOMETRY_API KorCgEntity : public KorObject {
  KOR_DECLARE_TYPE(KorCgEntity, KorObject)
 public:
  KorCgEntity() = default;
  // A copy takes the propagating attributes of the original (shared when the
  // attribute is sharable, else cloned); the name follows.
  KorCgEntity(const KorCgEntity& other);
  // Assignment changes the definition, not what the entity is: the target
  // keeps its own attributes (as it keeps its identity number).
  KorCgEntity& operator=(const KorCgEntity& other);
  // Tells the delete listeners, then releases the attributes.
  ~KorCgEntity() override;

  // A new heap copy owned by the caller.
  KorCgEntity* clone() const override = 0;
  // Whether the entity holds a usable definition.
  virtual bool is_valid() const = 0;
  // Axis-aligned box holding the entity (the box of the control points for
  // control-point geometry, which contains the shape).
  virtual Kor3dBBox bbox() const = 0;
  // Applies the transformation to the definition (exact for every entity kind
  // except an ellipse under a non-similarity, which fails).
  virtual KorResult transform(const Kor3dTransform& transformation) = 0;

  // ---- attributes
  // Attaches an attribute (taking a counted reference). False for null or an
  // attribute already attached.
  bool add_attrib(KorAttrib* attrib);
  // Detaches an attribute (dropping the reference; deleted when none is left).
  bool remove_attrib(KorAttrib* attrib);
  // The first attached attribute that accepts the type name (isA), or null.
  KorAttrib* find_attrib(const KorString* type_name) const;
  std::size_t n_attribs() const { return attribs_.size(); }
  KorAttrib* attrib(std::size_t index) const { return index < attribs_.size() ? attribs_[index] : nullptr; }
  // The text of the name attribute, or null when the entity has none.
  const KorString* name() const;
  // Replaces the name attribute (an empty name removes it).
  void set_name(const KorString& name);
  // Gives this entity the propagating attributes of `other` (shared when the
  // attribute is sharable, else cloned).
  void copy_attribs_from(const KorCgEntity& other);

 private:
  KorArray<KorAttrib*> attribs_;
};

// Delete notification. A listener is called with every kernel entity that is
// being destroyed, once, from the KorCgEntity destructor: by then the derived
// parts of the entity are gone, so a listener may use the address only (to
// forget it in its tables) and must not call the entity. Listeners are called
// in the order they were added and must not add or remove listeners while
// they are called. Registration is process-wide and not locked (the kernel
// runs on one thread).
using KorCgDeleteListener = void (*)(const KorCgEntity* entity, void* context);
// Adds a listener; false for null or a (listener, context) pair already added.
KOR_GEOMETRY_API bool KorCg_add_delete_listener(KorCgDeleteListener listener, void* context);
// Removes a listener; false when the pair was not added.
KOR_GEOMETRY_API bool KorCg_remove_delete_listener(KorCgDeleteListener listener, void* context);
