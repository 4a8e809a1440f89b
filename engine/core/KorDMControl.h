// KorDMControl (first cut): what the object sets ask of their modelling
// session: the session's view and view level, which a set gives each new
// member. The session itself (modifiers, creators, functions, sets by
// operation id) comes with its own part of the engine.
#pragma once

#include "BLXbasicsExport.h"
#include "KorDM.h"

class KorDiDraw;

class BLX_BASICS_API KorDMControl {
 public:
  explicit KorDMControl(KorDiDraw* view = nullptr, KorDM::ViewLevel level = 0) : view_(view), view_level_(level) {}
  KorDiDraw* get_view() const { return view_; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  void attach_view(KorDiDraw* view) { view_ = view; }
  void set_view_level(KorDM::ViewLevel level) { view_level_ = level; }

 private:
  KorDiDraw* view_;
  KorDM::ViewLevel view_level_;
};
