// Conversions between kernel and host 3D values.
#include "BLXConvert3d.h"

#include "BLXAssertion.h"

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtNullKernelDirection = 24;
constexpr int kAtNullKernelPlane = 25;

DRXMathPoint BLXConvert3d::Point(const Kor3dPoint& point) {
  return {point.x(), point.y(), point.z()};
}

Kor3dPoint BLXConvert3d::Point(const DRXMathPoint& point) {
  return {point.GetX(), point.GetY(), point.GetZ()};
}

DRXMathVector BLXConvert3d::Vector(const Kor3dVector& vector) {
  return {vector.x(), vector.y(), vector.z()};
}

Kor3dVector BLXConvert3d::Vector(const DRXMathVector& vector) {
  return {vector.GetX(), vector.GetY(), vector.GetZ()};
}

DRXMathDirection BLXConvert3d::Direction(const Kor3dDirection& direction) {
  // Returning here keeps a null direction's components out of the host constructor. The caller
  // can't tell the result from a real x axis; only the assertion reports the difference.
  if (direction.is_null()) {
    BLXSoftAssertion(__FILE__, kAtNullKernelDirection);
    return DRXMathDirection();
  }
  return DRXMathDirection(direction.x(), direction.y(), direction.z());
}

Kor3dDirection BLXConvert3d::Direction(const DRXMathDirection& direction) {
  // Host directions are unit vectors by construction, so this never makes the
  // kernel's null direction.
  return Kor3dDirection(direction.GetX(), direction.GetY(), direction.GetZ());
}

DRXMathPlane BLXConvert3d::Plane(const Kor3dPlane& plane) {
  // Converted before the axis test, because the fallback plane also has to pass through this
  // point.
  const DRXMathPoint origin = Point(plane.origin());
  if (plane.normal().is_null() || plane.x_axis().is_null()) {
    BLXSoftAssertion(__FILE__, kAtNullKernelPlane);
    return DRXMathPlane(origin, DRXMathVector(1, 0, 0), DRXMathVector(0, 1, 0));
  }
  // The normal is tested above but not handed over: the host plane receives only the two axes, so
  // their order matters.
  return DRXMathPlane(origin, Vector(plane.x_axis().vector()), Vector(plane.y_axis().vector()));
}

Kor3dPlane BLXConvert3d::Plane(const DRXMathPlane& plane) {
  const DRXMathVector n = plane.GetNormal().GetVector();
  // The opposite choice to the other overload: the kernel plane receives the normal and the first
  // direction, and the host's second direction is not passed.
  return Kor3dPlane(Point(plane.GetOrigin()), Kor3dDirection(n.GetX(), n.GetY(), n.GetZ()),
                    Vector(plane.GetFirstDirection().GetVector()));
}

namespace {
// Clearing first means an empty source gives an empty list. The conversion comes in as a callable
// because an overloaded name such as Point can't be deduced as a template argument; the lambdas
// below pick the overload through their parameter type.
template <class K, class H, class F>
void ToHost(const KorArray<K>& in, DRXListVal<H>& out, F convert) {
  out.RemoveAll();
  for (const K& value : in) out.Append(convert(value));
}

template <class H, class K, class F>
void ToKernel(const DRXListVal<H>& in, KorArray<K>& out, F convert) {
  out.clear();
  // The final size is known, so the room is set aside once; the cast matches the host's count to
  // the kernel's size type.
  out.reserve(static_cast<std::size_t>(in.Size()));
  for (const H& value : in) out.append(convert(value));
}
}  // namespace

void BLXConvert3d::PointArray(const KorArray<Kor3dPoint>& points, DRXListValDRXMathPoint& out) {
  ToHost(points, out, [](const Kor3dPoint& p) { return Point(p); });
}

void BLXConvert3d::PointArray(const DRXListValDRXMathPoint& points, KorArray<Kor3dPoint>& out) {
  ToKernel(points, out, [](const DRXMathPoint& p) { return Point(p); });
}

void BLXConvert3d::VectorArray(const KorArray<Kor3dVector>& vectors, DRXListValDRXMathVector& out) {
  ToHost(vectors, out, [](const Kor3dVector& v) { return Vector(v); });
}

void BLXConvert3d::VectorArray(const DRXListValDRXMathVector& vectors, KorArray<Kor3dVector>& out) {
  ToKernel(vectors, out, [](const DRXMathVector& v) { return Vector(v); });
}

// A null direction is reported for each element and still fills its place with the default, so
// later elements keep their index.
void BLXConvert3d::DirectionArray(const KorArray<Kor3dDirection>& directions, DRXListValDRXMathDirection& out) {
  ToHost(directions, out, [](const Kor3dDirection& d) { return Direction(d); });
}

void BLXConvert3d::DirectionArray(const DRXListValDRXMathDirection& directions, KorArray<Kor3dDirection>& out) {
  ToKernel(directions, out, [](const DRXMathDirection& d) { return Direction(d); });
}

// A plane with a null normal or x axis likewise keeps its place, as the xy plane through its own
// origin.
void BLXConvert3d::PlaneArray(const KorArray<Kor3dPlane>& planes, DRXListValDRXMathPlane& out) {
  ToHost(planes, out, [](const Kor3dPlane& p) { return Plane(p); });
}

void BLXConvert3d::PlaneArray(const DRXListValDRXMathPlane& planes, KorArray<Kor3dPlane>& out) {
  ToKernel(planes, out, [](const DRXMathPlane& p) { return Plane(p); });
}
