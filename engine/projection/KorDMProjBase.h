// KorDMProjBase: the projection base of a modelling session (first cut): the
// versioned set of projection objects, the attached modifier, journal, view,
// view and debug levels with their traces. The fast-search structures and the
// projectors come with the projection subsystem.
#pragma once

#include "BLXbasicsExport.h"
#include "KorDM.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"
#include "KorJournal.h"

class KorCMCache;
class KorDMModify;
class KorDMObject;
class KorDiDraw;

class BLX_BASICS_API KorDMProjBase : public KorDMUndoRedo {
 public:
  explicit KorDMProjBase(KorCMCache* cache);
  ~KorDMProjBase() override = default;

  // A versioned insertion; false when the object is already a projection object.
  bool add_proj_object(KorDMObject* object, bool update);
  // A versioned removal; false when the object is not a projection object.
  bool remove_proj_object(KorDMObject* object, bool update);
  bool is_proj_object(KorDMObject* object) const;
  const KorScHashMap<KorDMObject*, void*>* get_proj_objects() const;

  // Each writes its trace "in: KorDMProjBase::<name>" (attach_journal to the
  // journal it had so far) at debug level 1.
  void attach_journal(KorJournal* journal);
  void attach_modifier(KorDMModify* modifier);
  void attach_view(KorDiDraw* view);
  void set_debug_level(KorDebug level);
  void set_view_level(KorDM::ViewLevel level);
  KorDMModify* get_modifier() const { return modifier_; }
  KorDiDraw* get_view() const { return view_; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  KorDebug get_debug_level() const { return debug_; }

  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  bool prepare_for_modification(bool keep_contents) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;

 private:
  class LocalData;
  LocalData* data() const;
  KorCMCache* cache_;
  KorDMDataSet versions_;
  KorJournal* journal_ = nullptr;
  KorDMModify* modifier_ = nullptr;
  KorDiDraw* view_ = nullptr;
  KorDM::ViewLevel view_level_ = 1;
  KorDebug debug_ = 1;
};
