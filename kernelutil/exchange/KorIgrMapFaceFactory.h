// KorIgrMapFaceFactory: builds one kernel face (with its boundaries, loops,
// directed edges, edges and vertices) from a trimmed-surface record. The
// whole construction runs in the constructor; entities() then offers the
// face (exactly one after success, none after a failure) and status() the
// outcome. The factory does not own the face.
//
// A record on a plane ("plane" surface type) gives a face on a KorCgPlane.
// Digitised parameter curves are attached to their directed edges with
// their tolerance (0.001 when the record has none).
#pragma once

#include <memory>

#include "KorArray.h"
#include "KorBrFactory.h"
#include "KorIterator.h"
#include "KorResult.h"
#include "KorXRecords.h"

class KorCgEntity;

class KorIgrMapFaceFactory : public KorBrFactory {
 public:
  explicit KorIgrMapFaceFactory(const KorXTrimSurface* record);
  KorIgrMapFaceFactory(const KorIgrMapFaceFactory& other);
  KorIgrMapFaceFactory& operator=(const KorIgrMapFaceFactory& other);
  ~KorIgrMapFaceFactory() override;

  KorDynIterator<KorCgEntity>& entities() override { return *iterator_; }
  KorResult status() const { return status_; }

 private:
  void build(const KorXTrimSurface* record);
  KorArray<KorCgEntity*> built_;
  std::unique_ptr<KorDynIterator<KorCgEntity>> iterator_;
  KorResult status_;
};
