// Host topology of a body: its domains (each shell or wire of the body),
// their cells (the faces of a shell, the edges of a wire) with the cell's
// orientation in its domain, and the surface of a face cell.
//
// Choices callers rely on:
// - Type identifiers (IsATypeOf): shell 0x8123005, face 0x8012005, wire
//   0x8122005, edge 0x8011005.
// - Domains are the body's shell and wire members in member order, numbered
//   from 1; other members (lone faces, curves, vertices) are no domain. Cells
//   are numbered from 1 in the order of the shell's faces or the wire's edges.
// - The orientation of a face cell in its shell is +1 when the face's normal
//   agrees with the shell's, -1 when it is reversed to it; of an edge cell
//   +1 when the wire runs along the edge, -1 against it. A face's own
//   orientation is +1: a host face keeps its surface's sense, and its sense in
//   a shell is its orientation there.
// - A face's surface is identified by its kernel surface: two faces share a
//   surface when GetKorSurface() answers the same pointer (in any body), and
//   surfaces are ordered by that pointer. A face copied by a host operation
//   (the assembly's result, for example) keeps the surface of its original
//   (DRXKeepHostSurface): it evaluates its own copy of the geometry, and the
//   original's kernel surface must outlive it.
// - Domain and cell objects belong to the body and stay valid until the
//   body's members, or the faces of a shell or edges of a wire, change; the
//   body then builds them anew on the next query.
#pragma once

#include <memory>
#include <vector>

#include "DRXBaseUnknown.h"
#include "DRXMath.h"
#include "DRXObjectModelerExport.h"

class KorBrEntity;
class KorBrFace;
class KorCgSurface;

inline constexpr int DRXShellTypeId = 0x8123005;
inline constexpr int DRXFaceTypeId = 0x8012005;
inline constexpr int DRXWireTypeId = 0x8122005;
inline constexpr int DRXEdgeTypeId = 0x8011005;

// A parameter point of a surface.
struct DRXSurParam {
  double u = 0.0;
  double v = 0.0;
};

// The surface of a face cell.
class DRX_OBJECT_MODELER_API DRXSurface {
 public:
  explicit DRXSurface(const KorCgSurface* surface, const KorCgSurface* identity = nullptr)
      : surface_(surface), identity_(identity ? identity : surface) {}
  // The kernel surface that identifies the host surface.
  const KorCgSurface* GetKorSurface() const noexcept { return identity_; }
  // The unit normal Su x Sv at the parameter: S_OK, or E_FAIL (normal
  // untouched) for a non-finite parameter or where the normal vanishes.
  HRESULT EvalNormal(const DRXSurParam& at, DRXMathVector& normal) const;
  // The point at the parameter: S_OK, or E_FAIL (point untouched) for a
  // non-finite parameter.
  HRESULT EvalPoint(const DRXSurParam& at, DRXMathPoint& point) const;

 private:
  const KorCgSurface* surface_;   // evaluated
  const KorCgSurface* identity_;  // identifies
};

// Marks a face copy as standing on the host surface of `original` (the kernel
// surface of the face it was copied from); false for a null face. The mark
// does not follow further copies.
DRX_OBJECT_MODELER_API bool DRXKeepHostSurface(KorBrFace* copy, const KorCgSurface* original);
// The kernel surface identifying a face's host surface: the one it was marked
// with, else its own; null for a null face.
DRX_OBJECT_MODELER_API const KorCgSurface* DRXHostSurfaceOf(const KorBrFace* face);

class DRX_OBJECT_MODELER_API DRXTopObject {
 public:
  virtual ~DRXTopObject();
  virtual int GetTypeId() const = 0;
  bool IsATypeOf(int typeId) const { return GetTypeId() == typeId; }
  // The kernel entity the object stands for (the body's own; not to be changed).
  const KorBrEntity* GetKorEntity() const noexcept { return entity_; }

 protected:
  explicit DRXTopObject(const KorBrEntity* entity) : entity_(entity) {}

 private:
  const KorBrEntity* entity_;
};

// A face or an edge of a domain.
class DRX_OBJECT_MODELER_API DRXCell : public DRXTopObject {
 public:
  explicit DRXCell(const KorBrEntity* entity);
  ~DRXCell() override;
  DRXCell(const DRXCell&) = delete;
  DRXCell& operator=(const DRXCell&) = delete;
  int GetTypeId() const override { return typeId_; }
  // A face's surface; null for an edge or a face without surface. The
  // argument is accepted for the host's signature.
  DRXSurface* GetSurface(int mode = 0) const;
  // The face's own orientation (+1); 0 for an edge.
  short GetOrientation() const noexcept { return typeId_ == DRXFaceTypeId ? 1 : 0; }
  // A parameter point inside the face: the middle of the parameter box of a
  // face with its natural boundary, else the middle of the trimmed box, moved
  // into the face when it falls into a hole. E_FAIL (untouched) for an edge,
  // a face without surface or when no inside point is found.
  HRESULT GetParamInside(DRXSurParam& at) const;

 private:
  int typeId_;
  std::unique_ptr<DRXSurface> surface_;
};

// A shell or a wire of a body.
class DRX_OBJECT_MODELER_API DRXDomain : public DRXTopObject {
 public:
  explicit DRXDomain(const KorBrEntity* entity);
  ~DRXDomain() override;
  DRXDomain(const DRXDomain&) = delete;
  DRXDomain& operator=(const DRXDomain&) = delete;
  int GetTypeId() const override { return typeId_; }
  int GetNbCells() const;
  // Cell i (from 1) and its orientation in the domain (when asked); null
  // (orientation untouched) outside 1..GetNbCells().
  DRXCell* GetCell(int i, short* orientation = nullptr) const;

 private:
  void Refresh() const;
  int typeId_;
  mutable std::vector<const KorBrEntity*> sources_;
  mutable std::vector<std::unique_ptr<DRXCell>> cells_;
  mutable std::vector<short> orientations_;
};
