// What the parts of KorXTransObj (lists, collecting, writing, reading)
// share: the source name and fixed report positions of their assertions, and
// the allocation of a zeroed record.
#pragma once

#include <cstring>

#include "KorMemory.h"
#include "KorXTransObj.h"

namespace {

const char* const kXTransObjSource = "blixutl.m/src/utl_xtransobj";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtLinkSet = 201;
constexpr int kAtNotBspCurve = 202;
constexpr int kAtUnknownEntry = 203;
constexpr int kAtSubLevelTrim = 204;
constexpr int kAtVertexEdges = 205;
constexpr int kAtUnknownWrite = 206;
constexpr int kAtEdgeNotProcessed = 207;

}  // namespace

template <class R>
R* KorXTransObj::new_record() {
  void* p = memory_->Alloc(sizeof(R));
  if (!p) return nullptr;
  std::memset(p, 0, sizeof(R));
  return static_cast<R*>(p);
}
