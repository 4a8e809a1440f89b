// KorDMObject: a kernel entity taken into a modelling session: the versioned
// modelling geometry (KorDMGeometry) plus versioned relation data
// (KorDMObject_Data): the object sets that hold it, the modifiers and
// creators it is attached to with its role, its topology adjuster, its
// projection diagnosis, its face structure, the directed edge a half-edge
// object stands for and its view-mode flag. Undo and redo restore geometry
// and relations together.
//
// Ownership: the object owns its entity until release_entity; object sets own
// their objects (an object is deleted, deferred under a cache, when its last
// set lets it go); a face owns its half-edge objects and its own topology
// through its face structure; the object owns every projection diagnosis it
// ever held and deletes each once when it ends.
//
// Face-info order (every walk over a face): boundaries in index order, in
// each the first then the second loop, in each loop the directed edges in
// order; the i-th directed edge belongs to the i-th half-edge object.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorCMDataSet.h"
#include "KorDM.h"
#include "KorDMGeometry.h"
#include "KorHashMap.h"
#include "KorRCPtr.h"

class KorAttrib;
class KorBrDirEdge;
class KorBrFace;
class KorDMCreate;
class KorDMModify;
class KorDMObject;
class KorDMObjectSet;
class KorDMProjDiag;
class KorDMTopo;
class KorDMTopoAdjust;
class KorDbItemKey;
class KorDiDraw;
class KorExtendedDbObj;
class KorDiItemKey;
namespace KorDMParam {
class Topo;
}

// The half-edge objects and own topology of a face, or the mother face of a
// half-edge object, shared by the object's data versions.
class BLX_BASICS_API KorDMFaceStructure : public KorDMRCObj {
 public:
  explicit KorDMFaceStructure(KorDMObject* owner) : owner_(owner) {}
  // With a face topology: deletes it, then every half-edge object (deferred
  // under a cache).
  ~KorDMFaceStructure() override;
  KorDMFaceStructure(const KorDMFaceStructure&) = delete;
  KorDMFaceStructure& operator=(const KorDMFaceStructure&) = delete;

  KorArray<KorDMObject*> face_info;
  KorDMTopo* face_topo = nullptr;  // owned
  KorDMObject* owner() const { return owner_; }

 private:
  KorDMObject* owner_;
};

class BLX_BASICS_API KorDMObject_Data : public KorCMData<KorDMObject> {
 public:
  explicit KorDMObject_Data(KorCMDataSet<KorDMObject_Data>* set);
  KorDMObject_Data(const KorDMObject_Data& source, bool copy_contents);
  ~KorDMObject_Data() override;
  KorDMObject_Data& operator=(const KorDMObject_Data&) = delete;
  // The general data, then "            object_data  = ...".
  void print_debug(KorJournal& journal) const override;

  KorScHashMap<KorDMObjectSet*, int> object_sets;
  KorScHashMap<KorDMModify*, KorDM::ObjectType*> modifiers;  // type copies owned
  KorScHashMap<KorDMCreate*, KorDM::ObjectType*> creaters;   // type copies owned
  KorRCPtr<KorDMTopoAdjust> topo_adjuster;
  KorDMProjDiag* proj_diag = nullptr;
  KorRCPtr<KorDMFaceStructure> face_structure;
  const KorBrDirEdge* related_dir_edge = nullptr;
  bool visible = false;
};

class BLX_BASICS_API KorDMObject : public KorDMGeometry, public KorCMDataSet<KorDMObject_Data> {
 public:
  // Takes the entity over (clears the caller's pointer); no undo versions are
  // recorded while it is built; a face gets its half-edge objects.
  KorDMObject(KorCgEntity*& entity, KorCMCache* cache);
  // Loads the entity of the item under `key` from the database; takes the key
  // over (clears the caller's pointer). `loaded`, when given, says whether the
  // object now has an entity from the database.
  KorDMObject(KorExtendedDbObj* db, KorDbItemKey*& key, bool* loaded, KorCMCache* cache);
  // Leaves every output that lists it (KorDMOutput::forget_everywhere).
  ~KorDMObject() override;
  KorDMObject(const KorDMObject&) = delete;
  KorDMObject& operator=(const KorDMObject&) = delete;

  KorString get_type_name() const override { return KorString("KorDMObject"); }

  // ---- life cycle
  // Hands the entity to the caller; the object stays, invalid (a half-edge
  // object refuses: kordmobject 622, null).
  KorCgEntity* release_entity() override;
  void delete_object(bool keep) override;
  bool is_valid() const override;
  bool is_physically_deletable() const override;
  bool remove(int high, int low) override;
  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  void enable_undo_call_back() override;
  void undo_redo_call_back() override;
  void print_debug(KorJournal& journal, const KorString* type_name) const override;
  // A half-edge object hands the preparation to its face.
  bool prepare_for_geometry_modification() override;
  // A face also keeps the previous versions of its half-edge objects bound to
  // the previous face's edges (undo brings both back together).
  // Updates the geometry and tells the sets the result as modification type:
  // a face given a face of the same boundary layout is updated in place
  // (surface and edge curves); a face or mesh that cannot be updated in place
  // is rebuilt (result 2: new half-edge objects, still in its sets).
  UpdateResult update_geometry(const KorCgEntity* entity, bool recompute_diagnosis) override;
  // Whether the object was released (release_entity).
  bool is_released() const { return released_; }
  static bool is_registered(const KorDMObject* object);
  static int n_registered();
  // Every live object, in the registry's order.
  static void get_all_objects(KorArray<KorDMObject*>& out);

  // ---- modes and property
  void set_modeling_mode(KorDM::ModelMode mode) override;
  void set_property(KorDMProperty*& property) override;
  static void copy_all_attributes(KorDMObject* source, KorDMObject* target, bool join_sets);

  // ---- relations
  KorDM::ObjectType get_object_type(KorDMModify* modifier) const;
  KorDM::ObjectType get_object_type(KorDMCreate* creater) const;
  // A new iterator over the current sets (the caller deletes it).
  KorScHashMapIterator<KorDMObjectSet*, int>* get_attached_object_sets_iterator() const;
  bool is_in_object_set(const KorDMObjectSet* set) const;
  int n_object_sets() const;
  bool is_attached_to(const KorDMModify* modifier) const;
  bool is_attached_to(const KorDMCreate* creater) const;
  void is_modified(KorDM::ModificationType type, bool recompute_diagnosis);

  KorDMTopoAdjust* get_topo_adjuster() const;
  void set_topo_adjuster(KorDMTopoAdjust* adjuster);
  void remove_topo_adjuster();
  KorDMProjDiag* get_proj_diag();
  void delete_proj_diag();

  // ---- faces and half-edges
  KorDMObject* get_mother_face() const;
  const KorArray<KorDMObject*>& get_half_edges() const;
  KorDMTopo* get_face_topo() const;
  const KorBrDirEdge* get_related_dir_edge() const;
  void set_parameter_face_topo(const KorDMParam::Topo& parameter);

  // ---- display
  KorDiDraw* get_view() const { return view_; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  void attach_view(KorDiDraw* view);
  void set_view_level(KorDM::ViewLevel level);
  void set_view_mode(bool visible, KorAttrib* main, KorAttrib* face_background, KorAttrib* half_edge_background);
  void get_view_mode(bool& visible, KorAttrib*& main, KorAttrib*& face_background,
                     KorAttrib*& half_edge_background) const;
  void draw(bool with_topology);
  const KorDiItemKey* get_main_item() const { return main_item_; }
  const KorDiItemKey* get_background_item() const { return background_item_; }

  // ---- database binding and keys (owned)
  KorExtendedDbObj* get_db_obj() const { return db_; }
  const KorDbItemKey* get_db_item_key(bool main) const { return main ? item_key_ : sub_item_key_; }
  // Takes the key over (clears the caller's pointer), replacing the old one.
  void set_db_item_key(KorDbItemKey*& key, bool main);
  // Binds the database, takes the key as item key (clearing the caller's
  // pointer; null allowed) and drops the sub-entity key; a face's half-edge
  // objects get the database and no keys.
  void set_db_item_key(KorExtendedDbObj* db, KorDbItemKey*& key);
  // Stores the object's entity (a new item when it has no key yet). A face
  // whose boundary layout changed since it was stored is stored again as a
  // new item under new keys, and the call answers false.
  bool store_in_db(KorExtendedDbObj* db, bool flag);
  // Reloads the entity from the database (a half-edge object reloads its face).
  bool update_entity_from_db();
  // Removes the item (not a protected one); the keys stay.
  bool remove_from_db();
  bool is_same_as(const KorDMObject* other) const;
  // Same boundary structure: boundaries, loops, directed-edge counts and
  // exactly equal edge ranges (false for a null face).
  static bool same_face_layout(const KorBrFace* a, const KorBrFace* b);
  bool is_part_of(const KorDMObject* other) const;

 private:
  friend class KorDMObjectSet;
  friend class KorDMFaceStructure;
  friend class KorDMFaceFactory;

  const KorDMObject_Data* object_data() const { return current_data(); }
  KorDMObject_Data* object_data_for_mod() { return KorCMDataSet<KorDMObject_Data>::current_data_for_mod(); }
  const KorDMFaceStructure* face_structure() const;

  void init_data();
  void generate_face_info();
  // Hands out the face's sub-item keys: each key taken is released from the
  // map (the caller deletes what stays).
  bool set_face_item_keys(KorScHashMap<const KorCgEntity*, KorDbItemKey*>& keys);
  bool load_face_keys();
  bool write_new_item(KorExtendedDbObj* db);
  void delete_object_core(bool keep);
  void set_bg_visibility();
  void clear_display();
  void forget_diagnosis(KorDMProjDiag* diagnosis);

  bool attach_to_object_set(KorDMObjectSet* set);
  bool detach_from_object_set(KorDMObjectSet* set);
  bool attach_to_modifier(KorDMModify* modifier, KorDM::ObjectType type);
  bool detach_from_modifier(KorDMModify* modifier);
  bool attach_to_creater(KorDMCreate* creater, KorDM::ObjectType type);
  bool detach_from_creater(KorDMCreate* creater);

  KorDiDraw* view_ = nullptr;
  KorDM::ViewLevel view_level_ = 1;
  KorDiItemKey* main_item_ = nullptr;
  KorAttrib* main_attribute_ = nullptr;
  bool background_visible_ = false;
  KorDiItemKey* background_item_ = nullptr;
  KorAttrib* face_background_attribute_ = nullptr;
  KorAttrib* half_edge_background_attribute_ = nullptr;
  KorExtendedDbObj* db_ = nullptr;        // not owned
  KorDbItemKey* item_key_ = nullptr;      // owned
  KorDbItemKey* sub_item_key_ = nullptr;  // owned
  KorArray<KorDMProjDiag*> diagnoses_;    // every diagnosis ever held, owned
  bool released_ = false;
  bool rebuilding_ = false;
};
