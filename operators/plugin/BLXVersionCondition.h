// BLXVersionCondition: which stored versions of an operator's own parameter
// component a row of a version table or of a localization table applies to.
// Version -1 stands for the head version (a model that stored no entry, or a
// component that was never registered); it matches only where a condition
// names it.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "BLXOperatorPluginExport.h"

class BLX_OPERATOR_PLUGIN_API BLXVersionCondition {
 public:
  // Matches nothing.
  BLXVersionCondition() = default;

  // The listed versions; -1 in the list is the head.
  static BLXVersionCondition Only(std::initializer_list<short> versions);
  // Stored versions first to last (the head not included).
  static BLXVersionCondition Between(short first, short last);
  // Stored versions from first on, and the head.
  static BLXVersionCondition FromOnAndHead(short first);
  // Stored versions 0 to limit - 1 (the head not included).
  static BLXVersionCondition Below(short limit);
  // The head only.
  static BLXVersionCondition Head();
  // Every version, the head included.
  static BLXVersionCondition Any();

  // The union of both conditions.
  BLXVersionCondition operator|(const BLXVersionCondition& other) const;

  bool Matches(short version) const;

 private:
  bool head_ = false;
  std::vector<std::pair<short, short>> ranges_;  // stored versions, both ends included
};
