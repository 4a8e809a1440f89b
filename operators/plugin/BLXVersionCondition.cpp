// Version conditions of the plug-ins' version and localization tables.
#include "BLXVersionCondition.h"

#include <limits>

BLXVersionCondition BLXVersionCondition::Only(std::initializer_list<short> versions) {
  BLXVersionCondition c;
  for (short v : versions) {
    // The head goes into the flag because Matches never looks for -1 in the ranges: Only({-1, 3})
    // sets head_ and adds the range 3 to 3.
    if (v == -1)
      c.head_ = true;
    else
      c.ranges_.emplace_back(v, v);
  }
  return c;
}

BLXVersionCondition BLXVersionCondition::Between(short first, short last) {
  BLXVersionCondition c;
  // Reversed bounds, such as 5 to 3, add no range, so the condition matches nothing.
  if (first <= last) c.ranges_.emplace_back(first, last);
  return c;
}

BLXVersionCondition BLXVersionCondition::FromOnAndHead(short first) {
  BLXVersionCondition c;
  c.head_ = true;
  c.ranges_.emplace_back(first, std::numeric_limits<short>::max());
  return c;
}

BLXVersionCondition BLXVersionCondition::Below(short limit) {
  BLXVersionCondition c;
  // Below(3) adds 0 to 2. A limit of 0 or less adds nothing, as no stored version from 0 up lies
  // below it.
  if (limit > 0) c.ranges_.emplace_back(short(0), short(limit - 1));
  return c;
}

BLXVersionCondition BLXVersionCondition::Head() {
  BLXVersionCondition c;
  c.head_ = true;
  return c;
}

BLXVersionCondition BLXVersionCondition::Any() {
  BLXVersionCondition c;
  c.head_ = true;
  // This range spans -1 too, yet the head matches only through the flag set above.
  c.ranges_.emplace_back(std::numeric_limits<short>::min(), std::numeric_limits<short>::max());
  return c;
}

BLXVersionCondition BLXVersionCondition::operator|(const BLXVersionCondition& other) const {
  BLXVersionCondition c = *this;
  c.head_ = c.head_ || other.head_;
  // Ranges may overlap or repeat; Matches stops at the first hit, so merging them is unnecessary.
  c.ranges_.insert(c.ranges_.end(), other.ranges_.begin(), other.ranges_.end());
  return c;
}

bool BLXVersionCondition::Matches(short version) const {
  // Must precede the loop: Between(-3, 2) covers -1 numerically but must not match the head.
  if (version == -1) return head_;
  for (const auto& [first, last] : ranges_)
    if (version >= first && version <= last) return true;
  return false;
}
