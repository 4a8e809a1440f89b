// Version conditions of the plug-ins' version and localization tables.
#include "BLXVersionCondition.h"

#include <limits>

BLXVersionCondition BLXVersionCondition::Only(std::initializer_list<short> versions) {
  BLXVersionCondition c;
  for (short v : versions) {
    if (v == -1)
      c._head = true;
    else
      c._ranges.emplace_back(v, v);
  }
  return c;
}

BLXVersionCondition BLXVersionCondition::Between(short first, short last) {
  BLXVersionCondition c;
  if (first <= last) c._ranges.emplace_back(first, last);
  return c;
}

BLXVersionCondition BLXVersionCondition::FromOnAndHead(short first) {
  BLXVersionCondition c;
  c._head = true;
  c._ranges.emplace_back(first, std::numeric_limits<short>::max());
  return c;
}

BLXVersionCondition BLXVersionCondition::Below(short limit) {
  BLXVersionCondition c;
  if (limit > 0) c._ranges.emplace_back(short(0), short(limit - 1));
  return c;
}

BLXVersionCondition BLXVersionCondition::Head() {
  BLXVersionCondition c;
  c._head = true;
  return c;
}

BLXVersionCondition BLXVersionCondition::Any() {
  BLXVersionCondition c;
  c._head = true;
  c._ranges.emplace_back(std::numeric_limits<short>::min(), std::numeric_limits<short>::max());
  return c;
}

BLXVersionCondition BLXVersionCondition::operator|(const BLXVersionCondition& other) const {
  BLXVersionCondition c = *this;
  c._head = c._head || other._head;
  c._ranges.insert(c._ranges.end(), other._ranges.begin(), other._ranges.end());
  return c;
}

bool BLXVersionCondition::Matches(short version) const {
  if (version == -1) return _head;
  for (const auto& [first, last] : _ranges)
    if (version >= first && version <= last) return true;
  return false;
}
