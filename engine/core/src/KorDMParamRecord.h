// The head every persistent parameter record writes first: the output
// arrays emptied (keys deleted), then type, version and sub-version.
#pragma once

#include "KorArray.h"
#include "KorDbItemKey.h"

namespace kor_dm_param_detail {

inline void write_record_head(int type, int version, int sub_version, KorArray<int>& ints, KorArray<double>& doubles,
                              KorArray<KorDbItemKey*>& keys) {
  ints.clear();
  doubles.clear();
  for (KorDbItemKey* key : keys) delete key;
  keys.clear();
  ints.append(type);
  ints.append(version);
  ints.append(sub_version);
}

}  // namespace kor_dm_param_detail
