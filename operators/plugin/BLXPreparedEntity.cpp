// The prepared face or edge of the smoothing and reduction operators.
#include "BLXPreparedEntity.h"

#include "BLXOperatorStates.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBtCopyFactory.h"

namespace {
// A null entity fails both casts and gives None.
BLXPreparedEntity::Kind KindOf(const KorCgEntity* entity) {
  if (dynamic_cast<const KorBrFace*>(entity)) return BLXPreparedEntity::Face;
  if (dynamic_cast<const KorBrEdge*>(entity)) return BLXPreparedEntity::Edge;
  return BLXPreparedEntity::None;
}

// The only face or edge of the container, else null.
KorCgEntity* OnlyFaceOrEdge(const KorBrContainer* container) {
  KorArray<KorCgEntity*> entities;
  // One face plus one edge already counts as several and gives null. The pointer returned is the
  // one the container listed, not a copy.
  if (!BLXPreparedEntity::ListFacesAndEdges(container, entities) || entities.size() != 1) return nullptr;
  return entities[0];
}
}  // namespace

BLXPreparedEntity::BLXPreparedEntity() = default;

BLXPreparedEntity::~BLXPreparedEntity() = default;

bool BLXPreparedEntity::ListFacesAndEdges(const KorBrContainer* container, KorArray<KorCgEntity*>& entities) {
  KorArray<KorCgEntity*> all;
  if (KorBt_extract_from_container(container, all, nullptr, true, true).failed()) return false;
  // Cleared only after the extraction succeeded, so on failure the caller's array keeps its old
  // content.
  entities.resize(0);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (KindOf(all[i]) != None) entities.push_back(all[i]);
  return true;
}

int BLXPreparedEntity::Prepare(const KorBrContainer* container) {
  // Releasing first means each failure return below leaves the kind None and no entity.
  Release();
  const KorCgEntity* only = OnlyFaceOrEdge(container);
  if (!only) return BLXOperatorState::UnusableInput;
  KorBtCopyFactory copier;
  // A copy is kept because the listed entity belongs to the caller's body, which this object does
  // not own.
  entity_.reset(copier.make_copy(only));
  if (!entity_) return BLXOperatorState::UnusableInput;
  // The kind is read from the copy itself; the static casts in face() and edge() rely on it
  // matching the entity's real type.
  kind_ = KindOf(entity_.get());
  return BLXOperatorState::Success;
}

void BLXPreparedEntity::Release() {
  entity_.reset();
  kind_ = None;
}

KorBrFace* BLXPreparedEntity::face() const {
  return kind_ == Face ? static_cast<KorBrFace*>(entity_.get()) : nullptr;
}

KorBrEdge* BLXPreparedEntity::edge() const {
  return kind_ == Edge ? static_cast<KorBrEdge*>(entity_.get()) : nullptr;
}

// Only the kind is compared, not the geometry: after preparing a face, a container with one
// different face still matches, while one with a single edge gives UnusableInput. On success
// listed points to the container's entity, not to the prepared copy.
int BLXPreparedEntity::Match(const KorBrContainer* container, KorCgEntity*& listed) const {
  listed = nullptr;
  if (kind_ == None) return BLXOperatorState::UnusableInput;
  KorCgEntity* only = OnlyFaceOrEdge(container);
  if (!only || KindOf(only) != kind_) return BLXOperatorState::UnusableInput;
  listed = only;
  return BLXOperatorState::Success;
}
