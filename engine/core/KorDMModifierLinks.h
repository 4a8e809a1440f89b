// What the engine's folders below the modifier ask of it. The modifier
// (KorDMModify, engine/modify) stands above the core and the projection, which
// hold modifiers by pointer (a function's modifier, an object's and an object
// set's modifiers, the projection base's) but cannot include it; the modifier
// installs these links when the library loads (KorDMModify.cpp), before any
// modifier exists. Each forwards to the member function of the same name
// (KorDMModify.h says what it does); `modifier` is never null.
// Without installed links (never in the library) each answers as for a
// modifier that refuses everything and holds nothing.
#pragma once

#include "KorDM.h"
#include "KorHashMap.h"
#include "KorJournal.h"

class KorCMCache;
class KorDMModify;
class KorDMObject;
class KorDMObjectSet;
class KorDMRef;
class KorDMTopo;
class KorDiDraw;

namespace kordm_modifier {

using ObjectTable = KorScHashMap<KorDMObject*, void*>;

struct Links {
  // What a modelling function reads of its modifier.
  const KorDMRef* (*get_glob_modeller)(const KorDMModify& modifier) = nullptr;
  bool* (*gm_is_active)(const KorDMModify& modifier) = nullptr;
  KorJournal* (*get_journal)(const KorDMModify& modifier) = nullptr;
  KorDebug (*get_debug_level)(const KorDMModify& modifier) = nullptr;
  KorDiDraw* (*get_view)(const KorDMModify& modifier) = nullptr;
  KorDM::ViewLevel (*get_view_level)(const KorDMModify& modifier) = nullptr;
  KorCMCache* (*get_cache)(const KorDMModify& modifier) = nullptr;
  // What object sets and objects tell it.
  bool (*add_object_set)(KorDMModify& modifier, KorDMObjectSet* set, KorDM::ObjectType type) = nullptr;
  bool (*remove_object_set)(KorDMModify& modifier, KorDMObjectSet* set, KorDM::ObjectType type) = nullptr;
  bool (*object_is_added)(KorDMModify& modifier, KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type,
                          bool update, bool recompute_diagnosis) = nullptr;
  bool (*object_is_modified)(KorDMModify& modifier, KorDMObjectSet* set, KorDMObject* object,
                             KorDM::ModificationType type, bool recompute_diagnosis) = nullptr;
  bool (*object_is_removed)(KorDMModify& modifier, KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type,
                            bool update, bool recompute_diagnosis) = nullptr;
  bool (*set_modeling_mode)(KorDMModify& modifier, KorDMObject* object, KorDM::ModelMode previous) = nullptr;
  bool (*set_property)(KorDMModify& modifier, KorDMObject* object) = nullptr;
  KorDMTopo* (*get_topo)(const KorDMModify& modifier, KorDM::ObjectType type) = nullptr;
  // What the projection base asks of its modifier.
  bool (*project_geometry)(const KorDMModify& modifier) = nullptr;
  bool (*project_reference)(const KorDMModify& modifier) = nullptr;
  const ObjectTable* (*get_objects)(const KorDMModify& modifier, KorDM::ObjectType type) = nullptr;
  void (*recompute_proj_diag)(KorDMModify& modifier, KorDMObject* object) = nullptr;
};

// Replaces the installed links (the modifier's, at load).
void install(const Links& links);

const KorDMRef* get_glob_modeller(const KorDMModify* modifier);
bool& gm_is_active(const KorDMModify* modifier);
KorJournal* get_journal(const KorDMModify* modifier);
KorDebug get_debug_level(const KorDMModify* modifier);
KorDiDraw* get_view(const KorDMModify* modifier);
KorDM::ViewLevel get_view_level(const KorDMModify* modifier);
KorCMCache* get_cache(const KorDMModify* modifier);
bool add_object_set(KorDMModify* modifier, KorDMObjectSet* set, KorDM::ObjectType type);
bool remove_object_set(KorDMModify* modifier, KorDMObjectSet* set, KorDM::ObjectType type);
bool object_is_added(KorDMModify* modifier, KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type,
                     bool update, bool recompute_diagnosis);
bool object_is_modified(KorDMModify* modifier, KorDMObjectSet* set, KorDMObject* object, KorDM::ModificationType type,
                        bool recompute_diagnosis);
bool object_is_removed(KorDMModify* modifier, KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type,
                       bool update, bool recompute_diagnosis);
bool set_modeling_mode(KorDMModify* modifier, KorDMObject* object, KorDM::ModelMode previous);
bool set_property(KorDMModify* modifier, KorDMObject* object);
KorDMTopo* get_topo(const KorDMModify* modifier, KorDM::ObjectType type);
bool project_geometry(const KorDMModify* modifier);
bool project_reference(const KorDMModify* modifier);
const ObjectTable* get_objects(const KorDMModify* modifier, KorDM::ObjectType type);
void recompute_proj_diag(KorDMModify* modifier, KorDMObject* object);

}  // namespace kordm_modifier
