// KorDMControl: one modelling session of the engine. It owns every modifier,
// creator, modelling function and object set it creates or is handed (until
// its own end, also after removing one from its tables) and one projection
// base that all its modifiers share. Which of them belong to which operation
// id is versioned data (KorDMControl_Data), so that undo and redo of the
// session's cache restore the tables together with the modelled objects.
//
// It also finds and loads modelled objects by database key (a directed
// edge's key leads to the half-edge object of its face), and keeps the
// process-wide static output of a modelling step and projection settings.
//
// Destruction: functions, then object sets, then the projection base, then
// modifiers, then creators; each in creation order, each valid one first
// marked deleted (delete_object), then destroyed.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorCMDataSet.h"
#include "KorDM.h"
#include "KorDMOutput.h"
#include "KorDMParam.h"
#include "KorHashMap.h"
#include "KorJournal.h"

class Kor3dDirection;
class KorAttrib;
class KorDMCreate;
class KorDMFunc;
class KorDMModify;
class KorDMObject;
class KorDMObjectSet;
class KorDMProjBase;
class KorDbItemKey;
class KorDiDraw;
class KorExtendedDbObj;
class KorDMControl;

class BLX_BASICS_API KorDMControl_Data : public KorCMData<KorDMControl> {
 public:
  explicit KorDMControl_Data(KorCMDataSet<KorDMControl_Data>* set);
  // With contents: the same modifiers, creators and sets; every inner
  // function table duplicated (the functions are shared).
  KorDMControl_Data(const KorDMControl_Data& source, bool copy_contents);
  // Deletes the inner function tables, never the functions.
  ~KorDMControl_Data() override;
  KorDMControl_Data& operator=(const KorDMControl_Data&) = delete;
  // The general data, then "            data  = ...".
  void print_debug(KorJournal& journal) const override;

  KorScHashMap<int, KorDMModify*> all_modifiers;
  KorScHashMap<int, KorDMCreate*> all_creaters;
  KorScHashMap<int, KorScHashMap<int, KorDMFunc*>*> all_functions;  // inner tables owned
  KorArray<KorDMObjectSet*> all_object_sets;
};

class BLX_BASICS_API KorDMControl : public KorCMDataSet<KorDMControl_Data> {
 public:
  // Kinds of modelling function that get_function builds.
  enum FunctionId : int {
    Move = 1,
    CurveGenerate = 2,
    PatchGenerate = 3,
    QuickSurfacing = 4,
    Crowning = 5,
    Smooth = 6,
    Scan = 7,
    GlobMod = 8
  };

  // Every argument may be null; without a cache the tables keep no undo.
  // Sets the engine's current undo code to 1.
  explicit KorDMControl(KorExtendedDbObj* db = nullptr, KorJournal* journal = nullptr, KorDiDraw* view = nullptr,
                        KorCMCache* cache = nullptr);
  // See the file comment. A session also ends with delete_object(false).
  ~KorDMControl() override;
  KorDMControl(const KorDMControl&) = delete;
  KorDMControl& operator=(const KorDMControl&) = delete;

  KorString get_type_name() const override { return KorString("KorDMControl"); }

  // ---- accessors
  KorExtendedDbObj* get_db_obj() const { return db_; }
  // The journal and view given to the constructor (null when none was given).
  KorJournal* get_dbf() const { return journal_; }
  KorDiDraw* get_view() const { return view_; }
  KorDebug get_debug_level() const { return debug_level_; }
  void set_debug_level(KorDebug level);
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  void set_view_level(KorDM::ViewLevel level);
  KorDMProjBase* get_proj_base() const { return proj_base_; }
  KorDMObjectSet* get_proj_object_set() const { return proj_object_set_; }
  static const KorAttrib* get_display_attrib(const KorString*) { return nullptr; }

  // ---- tables (see the file comment); reference-to-pointer arguments hand over
  // Refuses null and a set already held (the pointer stays); otherwise takes it.
  bool add_object_set(KorDMObjectSet*& set);
  bool remove_object_set(KorDMObjectSet*& set);
  KorDMModify* create_modifier(int operation_id);
  bool remove_modifier(int operation_id);
  KorDMCreate* create_creater(int operation_id);
  bool remove_creater(int operation_id);
  KorDMFunc* get_function(int operation_id, FunctionId id, bool create);
  bool remove_function(int operation_id, FunctionId id);
  void get_all_functions(FunctionId id, KorArray<KorDMFunc*>& out) const;

  // Read-only views of the current tables (tests and traces).
  const KorDMControl_Data* get_tables() const { return current_data(); }
  int n_owned_modifiers() const { return static_cast<int>(modifiers_.size()); }
  int n_owned_creaters() const { return static_cast<int>(creaters_.size()); }
  int n_owned_functions() const { return static_cast<int>(functions_.size()); }
  int n_owned_object_sets() const { return static_cast<int>(object_sets_.size()); }

  // ---- lookup by database key
  // The valid object carrying the key; for a converted directed-edge key the
  // half-edge object of that edge.
  KorDMObject* find_object(const KorDbItemKey* key) const;
  // Found or newly loaded; takes the key over unless there is no usable key.
  KorDMObject* create_object(KorDbItemKey*& key);

  // ---- static state shared by every session
  static KorDMOutput& get_output();
  // Stores every listed object through its own binding; objects that ended
  // (destroyed, or deleted under a cache) are skipped.
  static void update_data();
  static void set_proj_parameter(const KorDMParam::Proj& parameter, const KorDMParam::ProjControl& control);
  static void get_proj_parameter(KorDMParam::Proj& parameter, KorDMParam::ProjControl& control);
  static void get_proj_direction(Kor3dDirection& direction);

  static KorDMOutput output;
  static KorDMParam::Proj proj_parameter_;
  static KorDMParam::ProjControl proj_control_parameter_;

 private:
  // The key of the face that holds a directed edge (new, the caller's), or
  // null when the key is no directed edge's (or there is no database).
  KorDbItemKey* convert_key(const KorDbItemKey* key) const;

  KorDMProjBase* proj_base_ = nullptr;
  KorDMObjectSet* proj_object_set_ = nullptr;
  KorArray<KorDMModify*> modifiers_;
  KorArray<KorDMCreate*> creaters_;
  KorArray<KorDMFunc*> functions_;
  KorArray<KorDMObjectSet*> object_sets_;
  KorExtendedDbObj* db_;
  KorJournal* journal_;
  KorDebug debug_level_ = 0;
  KorDiDraw* view_;
  KorDM::ViewLevel view_level_ = 0;
};
