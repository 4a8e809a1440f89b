// KorDMFaceFactory: edits of trimmed faces held as modelled objects, each one
// constructor of a temporary factory that keeps the half-edge objects, the
// face structure, the face topology and the object sets consistent:
//   (half-edge, curve, flag)            the half-edge's directed edge takes the
//                                       curve (the caller's pointer is cleared)
//   (half-edge, t, new half-edge out)   splits the half-edge at t and
//                                       reconnects the loop (null out when
//                                       nothing was split)
//   (face, uv, first, second)           splits the face along one isoline
//                                       through uv (u first); new faces whose
//                                       range starts on the split line go to
//                                       the second list
//   (face, modified out)                re-parameterises the face's surface to
//                                       the uv box of its boundary
// Failed checks report to the kernel assertion hook (kordmfacefactory) and
// end or continue the edit as each step allows; the factory hands out no
// entities.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorBrFactory.h"
#include "KorList.h"
#include "KorUVPar.h"

class KorBrSurfaceCurve;
class KorDMObject;

class BLX_BASICS_API KorDMFaceFactory : public KorBrFactory {
 public:
  KorDMFaceFactory(KorDMObject* half_edge, KorBrSurfaceCurve*& curve, bool flag);
  KorDMFaceFactory(KorDMObject* half_edge, double t, KorDMObject*& new_half_edge);
  KorDMFaceFactory(KorDMObject* face, const KorUVPar& uv, KorArray<KorDMObject*>& first,
                   KorArray<KorDMObject*>& second);
  KorDMFaceFactory(KorDMObject* face, KorArray<KorDMObject*>& modified);
  ~KorDMFaceFactory() override;
  KorDMFaceFactory(const KorDMFaceFactory&) = delete;
  KorDMFaceFactory& operator=(const KorDMFaceFactory&) = delete;

  // Reported (kordmfacefactory 535): the factory offers nothing.
  KorDynIterator<KorCgEntity>& entities() override;

 private:
  void split_half_edge(KorDMObject* half_edge, double t, KorDMObject*& new_half_edge);
  void split_face(KorDMObject* face, const KorUVPar& uv, KorArray<KorDMObject*>& first, KorArray<KorDMObject*>& second);
  void reparameterise(KorDMObject* face, KorArray<KorDMObject*>& modified);

  KorLinkList<KorCgEntity*> entities_;
  KorDynIterator<KorCgEntity>* iterator_;
};
