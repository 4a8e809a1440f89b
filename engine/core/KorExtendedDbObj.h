// KorExtendedDbObj: the database interface of the modelling engine: the
// kernel database object widened by the operations the engine calls to keep
// modelled entities, their keys and their display attributes in a database.
// The engine implements only the type identity, copying and
// passing_attributes; the embedding application supplies the database.
//
// What the operations declared here must mean (the engine calls nothing else):
//   get_face_item        the face stored under a key, a new entity the caller owns
//   get_face_key         for a directed edge's key, a new key (the caller's) of
//                        the face that holds the edge; null when there is none
//   get_sub_item_keys    a new key for each sub-entity of the given face (its
//                        surface, each directed edge and each edge curve), keyed
//                        by the sub-entity; the caller owns the keys
//   get_item_entity      the entity under the key and a second object, both new
//                        and the caller's (the engine deletes the second at once)
//   is_item_of_type      whether the item holds an entity of that kernel type
//   is_item_protected    true: the item must not be removed
//   has/get/remove/set_display_attribute   the item's display attribute (get
//                        hands out a new copy, set stores a copy)
#pragma once

#include "BLXbasicsExport.h"
#include "KorDbGraphicStateProperty.h"
#include "KorDbObj.h"
#include "KorHashMap.h"

class KorAttrib;
class KorBrFace;
class KorCgEntity;
class KorDaGaEntityAttrib;
class KorDbItemKey;

class BLX_BASICS_API KorExtendedDbObj : public KorDbGraphicStateProperty, public virtual KorDbObj {
  KOR_DECLARE_TYPE(KorExtendedDbObj, KorDbObj)

 public:
  KorExtendedDbObj() = default;
  KorExtendedDbObj(const KorExtendedDbObj& other) : KorDbObj(other), KorDbGraphicStateProperty(other) {}
  KorExtendedDbObj& operator=(const KorExtendedDbObj& other) {
    KorDbObj::operator=(other);
    return *this;
  }
  ~KorExtendedDbObj() override = default;

  // Reported (korextendeddbobj 79) and null: an implementing class copies.
  KorDynObj* clone() const override;

  virtual KorResult get_face_item(const KorDbItemKey* key, KorBrFace*& face) = 0;
  virtual KorDbItemKey* get_face_key(const KorDbItemKey* key) = 0;
  virtual bool get_sub_item_keys(const KorDbItemKey* face_key, const KorBrFace* face,
                                 KorScHashMap<const KorCgEntity*, KorDbItemKey*>& keys) = 0;
  virtual KorResult get_item_entity(const KorDbItemKey* key, KorCgEntity*& entity, KorObject*& second, bool flag) = 0;
  virtual bool is_item_of_type(const KorDbItemKey* key, const KorString* type_name) = 0;
  virtual bool is_item_protected(const KorDbItemKey* key) = 0;

  virtual bool has_display_attribute(const KorDbItemKey* key) = 0;
  virtual KorResult get_display_attribute(const KorDbItemKey* key, KorDynObj*& attribute, bool flag) = 0;
  virtual KorResult remove_display_attribute(const KorDbItemKey* key) = 0;
  virtual KorResult set_display_attribute(const KorDbItemKey* key, const KorDynObj* attribute) = 0;

  // Carries the source item's display attribute over to the target item,
  // converted to the attribute class that suits the target's entity type.
  virtual KorResult passing_attributes(const KorDbItemKey* source, const KorDbItemKey* target);

 private:
  // A new attribute (the caller's) for the target, or null.
  KorAttrib* convert_display_attribute(const KorDaGaEntityAttrib* attribute, const KorDbItemKey* target);
};
