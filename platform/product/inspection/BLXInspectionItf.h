// The inspection interfaces (BLXI<X>Inspection) and the bases (BLX<X>) that
// hold each component's inputs. A component derives from its base and answers
// its inspection interface through a tie object registered by its module; the
// tie forwards input getters and setters to the base and compute methods to
// the component. Compute methods return true on success.
//
// Points and vectors cross the position interfaces as three doubles (x, y, z)
// in arrays owned by the caller; a null array for an optional output means
// that the output is not wanted.
#pragma once

#include "BLXIBaseInspection.h"
#include "BLXKorInspectServices.h"
#include "DRXMath.h"
#include "DRXUnicodeString.h"

// ---- surface-offset preview
class BLX_INSPECT_API BLXISurfaceOffset2PreviewInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceOffset2PreviewInspection)
 public:
  virtual DRXListValDRXISpecObject_var& GetSurfaces() = 0;
  virtual void SetSurfaces(DRXListValDRXISpecObject_var& surfaces) = 0;
  virtual DRXISpecObject_var& GetUDirection() = 0;
  virtual void SetUDirection(DRXISpecObject_var& direction) = 0;
  virtual DRXISpecObject_var& GetVDirection() = 0;
  virtual void SetVDirection(DRXISpecObject_var& direction) = 0;
  virtual bool GetCenterPointsAndNormals(DRXListValDRXMathPoint& points, DRXListValDRXMathDirection& normals) = 0;
  virtual bool GetCornerPointsAndDirections(bool surfaceRange, DRXListValDRXMathPoint& points,
                                            DRXListValDRXMathDirection& directions) = 0;
};
DRX_DECLARE_HANDLE(BLXISurfaceOffset2PreviewInspection)

class BLX_INSPECT_API BLXSurfaceOffset2Preview : public BLXBaseInspection {
  DRX_DECLARE_CLASS(BLXSurfaceOffset2Preview)
 public:
  DRXListValDRXISpecObject_var& GetSurfaces() { return surfaces_; }
  void SetSurfaces(DRXListValDRXISpecObject_var& surfaces) { surfaces_ = surfaces; }
  DRXISpecObject_var& GetUDirection() { return uDirection_; }
  void SetUDirection(DRXISpecObject_var& direction) { uDirection_ = direction; }
  DRXISpecObject_var& GetVDirection() { return vDirection_; }
  void SetVDirection(DRXISpecObject_var& direction) { vDirection_ = direction; }
  virtual bool GetCenterPointsAndNormals(DRXListValDRXMathPoint& points, DRXListValDRXMathDirection& normals) = 0;
  virtual bool GetCornerPointsAndDirections(bool surfaceRange, DRXListValDRXMathPoint& points,
                                            DRXListValDRXMathDirection& directions) = 0;

 protected:
  DRXListValDRXISpecObject_var surfaces_;
  DRXISpecObject_var uDirection_, vDirection_;
};

class DRXCell;
class DRXDomain;

// ---- shell position
// The shell is the shell object when one is set; GetShellCenter takes the
// shell domain (a host shell, borrowed) when no shell object is set.
class BLX_INSPECT_API BLXIShellPositionInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIShellPositionInspection)
 public:
  virtual DRXISpecObject_var& GetShellSpec() = 0;
  virtual void SetShellSpec(DRXISpecObject_var& shell) = 0;
  virtual DRXDomain* GetShellDomain() = 0;
  virtual void SetShellDomain(DRXDomain* domain) = 0;
  virtual bool GetShellCenter(int& faceNumber, double& u, double& v, int& orientation) = 0;
  virtual bool EvaluateAtNormalizedUV(unsigned int face, const double* u, const double* v, double point[3],
                                      double du[3], double dv[3]) = 0;
  virtual bool ProjectPoint(const double point[3], bool trimmed, int& index, double foot[3], double du[3], double dv[3],
                            double& u, double& v) = 0;
};
DRX_DECLARE_HANDLE(BLXIShellPositionInspection)

class BLX_INSPECT_API BLXShellPosition : public BLXBaseInspection {
  DRX_DECLARE_CLASS(BLXShellPosition)
 public:
  DRXISpecObject_var& GetShellSpec() { return shell_; }
  void SetShellSpec(DRXISpecObject_var& shell) { shell_ = shell; }
  DRXDomain* GetShellDomain() { return domain_; }
  void SetShellDomain(DRXDomain* domain) { domain_ = domain; }
  virtual bool GetShellCenter(int& faceNumber, double& u, double& v, int& orientation) = 0;
  virtual bool EvaluateAtNormalizedUV(unsigned int face, const double* u, const double* v, double point[3],
                                      double du[3], double dv[3]) = 0;
  virtual bool ProjectPoint(const double point[3], bool trimmed, int& index, double foot[3], double du[3], double dv[3],
                            double& u, double& v) = 0;

 protected:
  DRXISpecObject_var shell_;
  DRXDomain* domain_ = nullptr;  // not owned
};

// ---- face position
// The face is the face object when one is set, else the face cell (a host
// face, borrowed); GetBoundaryMidPoints works on the face object only.
class BLX_INSPECT_API BLXIFacePositionInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIFacePositionInspection)
 public:
  virtual DRXISpecObject_var& GetFaceSpec() = 0;
  virtual void SetFaceSpec(DRXISpecObject_var& face) = 0;
  virtual DRXCell* GetFaceCell() = 0;
  virtual void SetFaceCell(DRXCell* cell) = 0;
  virtual bool GetNormalizedCenterUV(double& u, double& v) = 0;
  virtual bool GetCenterPoints(DRXListValDRXMathPoint& points) = 0;
  virtual bool GetBoundaryMidPoints(DRXMathPoint& p1, DRXMathPoint& p2, DRXMathPoint& p3, DRXMathPoint& p4,
                                    double t) = 0;
};
DRX_DECLARE_HANDLE(BLXIFacePositionInspection)

class BLX_INSPECT_API BLXFacePosition : public BLXBaseInspection {
  DRX_DECLARE_CLASS(BLXFacePosition)
 public:
  virtual DRXISpecObject_var& GetFaceSpec() { return face_; }
  virtual void SetFaceSpec(DRXISpecObject_var& face) { face_ = face; }
  virtual DRXCell* GetFaceCell() { return cell_; }
  virtual void SetFaceCell(DRXCell* cell) { cell_ = cell; }
  virtual bool GetNormalizedCenterUV(double& u, double& v) = 0;
  virtual bool GetCenterPoints(DRXListValDRXMathPoint& points) = 0;
  virtual bool GetBoundaryMidPoints(DRXMathPoint& p1, DRXMathPoint& p2, DRXMathPoint& p3, DRXMathPoint& p4,
                                    double t) = 0;

 protected:
  DRXISpecObject_var face_;
  DRXCell* cell_ = nullptr;  // not owned
};

// ---- wire position
class BLX_INSPECT_API BLXIWirePositionInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIWirePositionInspection)
 public:
  virtual DRXISpecObject_var& GetObjectW() = 0;
  virtual void SetObject(DRXISpecObject_var& object) = 0;
  virtual bool EvaluateAtRelativeLength(const double& relative, double point[3], double* before, double* after) = 0;
  virtual bool ProjectPointWithStartValue(const double point[3], double start, bool useStart, double& relative,
                                          double* foot, double* before, double* after) = 0;
  virtual bool ProjectPoint(const double point[3], double& relative, double* foot, double* before, double* after) = 0;
  virtual double GetLength() = 0;
  virtual bool IsClosed() = 0;
};
DRX_DECLARE_HANDLE(BLXIWirePositionInspection)

// Keeps the length and the closed flag of the object until the object is
// replaced (SetObject clears both).
class BLX_INSPECT_API BLXWirePosition : public BLXBaseInspection {
  DRX_DECLARE_CLASS(BLXWirePosition)
 public:
  DRXISpecObject_var& GetObjectW() { return object_; }
  void SetObject(DRXISpecObject_var& object) {
    object_ = object;
    lengthKnown_ = closedKnown_ = closed_ = false;
    length_ = 0.0;
  }
  virtual bool EvaluateAtRelativeLength(const double& relative, double point[3], double* before, double* after) = 0;
  virtual bool ProjectPointWithStartValue(const double point[3], double start, bool useStart, double& relative,
                                          double* foot, double* before, double* after) = 0;
  virtual bool ProjectPoint(const double point[3], double& relative, double* foot, double* before, double* after) = 0;
  virtual double GetLength() = 0;
  virtual bool IsClosed() = 0;

 protected:
  DRXISpecObject_var object_;
  bool lengthKnown_ = false;
  bool closedKnown_ = false;
  bool closed_ = false;
  double length_ = 0.0;
};

// ---- difference vectors
// Status codes: S_OK on success, E_FAIL on any failure.
class BLX_INSPECT_API BLXIDiffVectorInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiffVectorInspection)
 public:
  virtual HRESULT SetInputObject(DRXISpecObject_var& object) = 0;
  virtual HRESULT SetReferenceObject(DRXISpecObject_var& object) = 0;
  virtual HRESULT SetBoundaryObjects(DRXListValDRXISpecObject_var& objects) = 0;
  virtual HRESULT ComputeDifferenceVectors(DRXListValDRXMathVector& vectors) = 0;
  virtual HRESULT GetOrdersBreaksAndMultiplicities(int& orderU, int& orderV, DRXRawCollint& multsU,
                                                   DRXRawCollint& multsV, DRXRawColldouble& breaksU,
                                                   DRXRawColldouble& breaksV) = 0;
  virtual HRESULT ApplyDifferenceVectors(const DRXListValDRXMathVector& vectors, DRXListValDRXMathPoint& points,
                                         DRXListValDRXMathVector& displacements) = 0;
  virtual HRESULT CreateSimplifiedBody(BLXBody_var& body) = 0;
};
DRX_DECLARE_HANDLE(BLXIDiffVectorInspection)

// The input object (SetInputObject) is the primary object: the one whose
// Greville points carry the vectors when they are applied; the reference
// object (SetReferenceObject) is the secondary object, whose shape the
// vectors capture.
class BLX_INSPECT_API BLXDiffVector : public BLXBaseInspection {
  DRX_DECLARE_CLASS(BLXDiffVector)
 public:
  HRESULT SetInputObject(DRXISpecObject_var& object) {
    primary_ = object;
    return S_OK;
  }
  HRESULT SetReferenceObject(DRXISpecObject_var& object) {
    secondary_ = object;
    return S_OK;
  }
  HRESULT SetBoundaryObjects(DRXListValDRXISpecObject_var& objects) {
    boundaries_ = objects;
    return S_OK;
  }
  virtual HRESULT ComputeDifferenceVectors(DRXListValDRXMathVector& vectors) = 0;
  virtual HRESULT GetOrdersBreaksAndMultiplicities(int& orderU, int& orderV, DRXRawCollint& multsU,
                                                   DRXRawCollint& multsV, DRXRawColldouble& breaksU,
                                                   DRXRawColldouble& breaksV) = 0;
  virtual HRESULT ApplyDifferenceVectors(const DRXListValDRXMathVector& vectors, DRXListValDRXMathPoint& points,
                                         DRXListValDRXMathVector& displacements) = 0;
  virtual HRESULT CreateSimplifiedBody(BLXBody_var& body) = 0;

 protected:
  DRXISpecObject_var primary_, secondary_;
  DRXListValDRXISpecObject_var boundaries_;
};

// ---- normal alignment
class DRXBody;
using DRXListPtrDRXBody = DRXListPtr<DRXBody>;

class BLX_INSPECT_API BLXINormalAlignmentInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXINormalAlignmentInspection)
 public:
  virtual DRXListValDRXISpecObject_var& GetFaceSpecs() = 0;
  virtual void SetFaceSpecs(DRXListValDRXISpecObject_var& faces) = 0;
  virtual bool AlignNormalsToDirection(double x, double y, double z, DRXRawCollint& flags,
                                       DRXUnicodeString& message) = 0;
  virtual bool AlignNormalsToReferenceFace(int reference, DRXRawCollint& flags, double tolerance) = 0;
  virtual DRXListPtrDRXBody& GetBodyList() = 0;
  virtual void SetBodyList(DRXListPtrDRXBody& bodies) = 0;
};
DRX_DECLARE_HANDLE(BLXINormalAlignmentInspection)

class BLX_INSPECT_API BLXNormalAlignment : public BLXBaseInspection {
  DRX_DECLARE_CLASS(BLXNormalAlignment)
 public:
  DRXListValDRXISpecObject_var& GetFaceSpecs() { return faces_; }
  void SetFaceSpecs(DRXListValDRXISpecObject_var& faces) { faces_ = faces; }
  DRXListPtrDRXBody& GetBodyList() { return bodies_; }
  void SetBodyList(DRXListPtrDRXBody& bodies) { bodies_ = bodies; }
  virtual bool AlignNormalsToDirection(double x, double y, double z, DRXRawCollint& flags,
                                       DRXUnicodeString& message) = 0;
  virtual bool AlignNormalsToReferenceFace(int reference, DRXRawCollint& flags, double tolerance) = 0;

 protected:
  DRXListValDRXISpecObject_var faces_;
  DRXListPtrDRXBody bodies_;
};

// ---- moving-frame local plane
// The position on the spine is the feature's double attribute 0 (no
// component): a relative value in [0, 1] that every inspection of the same
// feature sees.
class BLX_INSPECT_API BLXIMvfLocalPlaneInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIMvfLocalPlaneInspection)
 public:
  virtual DRXISpecObject_var& GetMovingFrames() = 0;
  virtual void SetMovingFrames(DRXISpecObject_var& frames) = 0;
  virtual bool SetParameterFromPoint(const double point[3]) = 0;
  virtual bool GetLocalPlane(double plane[9], double tangent[3]) = 0;
  virtual bool GetParameter(double& parameter) = 0;
};
DRX_DECLARE_HANDLE(BLXIMvfLocalPlaneInspection)

class BLX_INSPECT_API BLXMvfLocalPlane : public BLXBaseInspection {
  DRX_DECLARE_CLASS(BLXMvfLocalPlane)
 public:
  DRXISpecObject_var& GetMovingFrames() { return frames_; }
  void SetMovingFrames(DRXISpecObject_var& frames) { frames_ = frames; }
  virtual bool SetParameterFromPoint(const double point[3]) = 0;
  virtual bool GetLocalPlane(double plane[9], double tangent[3]) = 0;
  virtual bool GetParameter(double& parameter) = 0;

 protected:
  DRXISpecObject_var frames_;
};

// ---- sweep preview
// The sweep's moving frames are the object its
// spec-object attribute 0 (no component) refers to.
class BLX_INSPECT_API BLXISweepPreviewInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISweepPreviewInspection)
 public:
  virtual DRXISpecObject_var& GetSweep() = 0;
  virtual void SetSweep(DRXISpecObject_var& sweep) = 0;
  virtual bool GetIsolinePoints(DRXListValDRXMathPoint& points) = 0;
};
DRX_DECLARE_HANDLE(BLXISweepPreviewInspection)

class BLX_INSPECT_API BLXSweepPreview : public BLXBaseInspection {
  DRX_DECLARE_CLASS(BLXSweepPreview)
 public:
  DRXISpecObject_var& GetSweep() { return sweep_; }
  void SetSweep(DRXISpecObject_var& sweep) { sweep_ = sweep; }
  virtual bool GetIsolinePoints(DRXListValDRXMathPoint& points) = 0;

 protected:
  DRXISpecObject_var sweep_;
};

// ---- patch-from-patches preview
// Inputs: the patch-from-patches feature, the index of its spec-object
// attribute holding the prepared surfaces and that attribute's component
// identifier (handed to the feature's attribute access by address).
class BLX_INSPECT_API BLXIPatchFromPatchesPreviewInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPatchFromPatchesPreviewInspection)
 public:
  virtual DRXISpecObject_var& GetPatchFromPatches() = 0;
  virtual void SetPatchFromPatches(DRXISpecObject_var& feature) = 0;
  virtual void SetPrepareSurfaceAttribID(int index) = 0;
  virtual void SetPrepareSurfaceComponentID(const GUID& component) = 0;
  virtual bool GetSurfaceCornersAndUVDirections(DRXListValDRXMathPoint& points, DRXListValDRXMathDirection& u,
                                                DRXListValDRXMathDirection& v) = 0;
  virtual bool CheckPreparedShell() = 0;
  virtual bool CheckPatchCorners() = 0;
  virtual bool IsVertexAtSurfaceCorner(DRXISpecObject_var& candidate) = 0;
};
DRX_DECLARE_HANDLE(BLXIPatchFromPatchesPreviewInspection)

class BLX_INSPECT_API BLXPatchFromPatchesPreview : public BLXBaseInspection {
  DRX_DECLARE_CLASS(BLXPatchFromPatchesPreview)
 public:
  DRXISpecObject_var& GetPatchFromPatches() { return feature_; }
  void SetPatchFromPatches(DRXISpecObject_var& feature) { feature_ = feature; }
  void SetPrepareSurfaceAttribID(int index) { attribute_ = index; }
  void SetPrepareSurfaceComponentID(const GUID& component) { component_ = component; }
  virtual bool GetSurfaceCornersAndUVDirections(DRXListValDRXMathPoint& points, DRXListValDRXMathDirection& u,
                                                DRXListValDRXMathDirection& v) = 0;
  virtual bool CheckPreparedShell() = 0;
  virtual bool CheckPatchCorners() = 0;
  virtual bool IsVertexAtSurfaceCorner(DRXISpecObject_var& candidate) = 0;

 protected:
  DRXISpecObject_var feature_;
  int attribute_ = 0;
  GUID component_{};
};

// ---- function evaluation
// A function of one variable given by points (abscissae ascending strictly,
// ordinates), evaluated at an abscissa. Shapes: Linear joins the points by
// straight pieces; ShapePreserving is the monotone piecewise cubic Hermite
// interpolant (Fritsch-Carlson slopes: no overshoot, monotone between
// monotone data, flat at local extrema). Outside the abscissae the function
// keeps its end values. With `periodic` the abscissa is first wrapped into
// [start, end] (of length end - start > 0). Status: S_OK; E_FAIL (result
// untouched) for lists of different or zero size, abscissae not strictly
// ascending, non-finite input, an unknown shape or a periodic range of no
// length.
class BLX_INSPECT_API BLXIInspectionFunctionsInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIInspectionFunctionsInspection)
 public:
  enum Shape : int { Linear = 0, ShapePreserving = 1 };
  virtual HRESULT Evaluate(const DRXRawColldouble& abscissae, const DRXRawColldouble& ordinates, Shape shape, double at,
                           double start, double end, bool periodic, double& result) = 0;
};
DRX_DECLARE_HANDLE(BLXIInspectionFunctionsInspection)
