// Attributes of the topology's mesh elements: the curve object(s) of a
// curve-mesh edge, the curve record of a curve-mesh vertex, the object of a
// surface-mesh face (with the surface curves bounding a trimmed face), the
// surface record of a surface-mesh edge and the corner of a surface-mesh
// vertex. Records are embedded: they live and die with their attribute,
// which the mesh element owns.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorDMSrfCont.h"
#include "KorDMSrfCorner.h"
#include "KorDMTopoCont.h"
#include "KorScAttrib.h"

class KorDMObject;

class BLX_BASICS_API KorDMCrvObjectAttrib : public KorScAttrib {
 public:
  KorDMCrvObjectAttrib(KorDMObject* object1, KorDMObject* object2) : object1_(object1), object2_(object2) {}
  ~KorDMCrvObjectAttrib() override;
  KorDMObject* object1() const { return object1_; }
  KorDMObject* object2() const { return object2_; }

 private:
  KorDMObject* object1_;  // not owned
  KorDMObject* object2_;  // not owned; null for a plain curve
};

class BLX_BASICS_API KorDMCrvContAttrib : public KorScAttrib {
 public:
  KorDMCrvContAttrib() = default;
  // Deep, like the record.
  KorDMCrvContAttrib(const KorDMCrvContAttrib& other) = default;
  KorDMCrvContAttrib& operator=(const KorDMCrvContAttrib& other) = default;
  ~KorDMCrvContAttrib() override = default;
  KorDMCrvCont& crv_cont() { return cont_; }

 private:
  KorDMCrvCont cont_;
};

class BLX_BASICS_API KorDMSrfObjectAttrib : public KorScAttrib {
 public:
  // An untrimmed surface (reported when the object is null or no surface).
  explicit KorDMSrfObjectAttrib(KorDMObject* object);
  // A trimmed face with its bounding surface curves (reported when the object
  // is null or no face, or the list is empty).
  KorDMSrfObjectAttrib(KorDMObject* object, const KorArray<KorDMObject*>& srf_crv_objects);
  KorDMSrfObjectAttrib(const KorDMSrfObjectAttrib& other) = default;
  KorDMSrfObjectAttrib& operator=(const KorDMSrfObjectAttrib& other) = default;
  ~KorDMSrfObjectAttrib() override = default;
  KorDMObject* object() const { return object_; }
  const KorArray<KorDMObject*>& get_srf_crv_obj() const { return srf_crv_objects_; }

 private:
  KorArray<KorDMObject*> srf_crv_objects_;  // not owned
  KorDMObject* object_;                     // not owned
};

// Surface records and corners own their entries and are not copied by value:
// a copied mesh gets new attributes filled with the records' copy().
class BLX_BASICS_API KorDMSrfContAttrib : public KorScAttrib {
 public:
  KorDMSrfContAttrib() = default;
  KorDMSrfContAttrib(const KorDMSrfContAttrib&) = delete;
  KorDMSrfContAttrib& operator=(const KorDMSrfContAttrib&) = delete;
  ~KorDMSrfContAttrib() override = default;
  KorDMSrfCont& srf_cont() { return cont_; }

 private:
  KorDMSrfCont cont_;
};

class BLX_BASICS_API KorDMSrfCornerAttrib : public KorScAttrib {
 public:
  KorDMSrfCornerAttrib() = default;
  KorDMSrfCornerAttrib(const KorDMSrfCornerAttrib&) = delete;
  KorDMSrfCornerAttrib& operator=(const KorDMSrfCornerAttrib&) = delete;
  ~KorDMSrfCornerAttrib() override = default;
  KorDMSrfCorner& srf_corner() { return corner_; }

 private:
  KorDMSrfCorner corner_;
};
