// KorIgrMapFaceFactory: builds one kernel face (with its boundaries, loops,
// directed edges, edges and vertices) from a trimmed-surface record, or from
// a face record of the transfer object and its sub-level list. The
// whole construction runs in the constructor; entities() then offers the
// face (exactly one after success, none after a failure) and status() the
// outcome. The factory does not own the face.
//
// A record on a plane ("plane" surface type) gives a face on a KorCgPlane.
// Digitised parameter curves are attached to their directed edges with
// their tolerance (0.001 when the record has none).
//
// From a face record: the list is addressed by absolute position and only
// positions first to last (the face's run) may be referenced; anything else,
// a record of the wrong kind, or a chain that stops short of its count or
// loops fails with code 2. Kernel objects built are stored into the records'
// `mapped` fields, and an edge or vertex record whose `mapped` is already set
// is reused, so that faces of one shell built in turn share their edges and
// vertices. After a failure the face and everything built for it are
// destroyed and the `mapped` fields set by this construction are cleared
// (objects taken from `mapped` fields are never destroyed).
#pragma once

#include "BLIXutlExport.h"

#include <memory>

#include "KorArray.h"
#include "KorBrFactory.h"
#include "KorIterator.h"
#include "KorResult.h"
#include "KorXRecords.h"
#include "KorXTransObj.h"

class KorCgEntity;

class BLIX_UTL_API KorIgrMapFaceFactory : public KorBrFactory {
 public:
  explicit KorIgrMapFaceFactory(const KorXTrimSurface* record);
  KorIgrMapFaceFactory(const KorXFace* record, KorXIoObj* list, int first, int last);
  KorIgrMapFaceFactory(const KorIgrMapFaceFactory& other);
  KorIgrMapFaceFactory& operator=(const KorIgrMapFaceFactory& other);
  ~KorIgrMapFaceFactory() override;

  KorDynIterator<KorCgEntity>& entities() override { return *iterator_; }
  KorResult status() const { return status_; }

 private:
  void build(const KorXTrimSurface* record);
  void build(const KorXFace* record, KorXIoObj* list, int first, int last);
  KorArray<KorCgEntity*> built_;
  std::unique_ptr<KorDynIterator<KorCgEntity>> iterator_;
  KorResult status_;
};
