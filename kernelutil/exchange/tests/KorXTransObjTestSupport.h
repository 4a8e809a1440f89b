// Shared helpers of the transfer-object tests: writing what an addition
// collects, reading a text into a transfer object of its own, and small
// kernel fixtures (a cubic curve, the example wire "w1", a vertex text).
#pragma once

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "BLIXutlTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"
#include "KorXRecords.h"
#include "KorXTransObj.h"

namespace xtest {

inline KorXIoOptions writing() {
  return KorXIoOptions{2, 2, 1, nullptr, 1.0};
}
inline KorXIoOptions reading() {
  return KorXIoOptions{2, 1, 1, nullptr, 1.0};
}

// Writes what `add` collects and returns the text.
template <class Add>
std::string write_text(Add add, KorXIoReturn expected = KorXIoDone) {
  CountingMemory memory;
  const KorXIoOptions options = writing();
  KorXTransObj x(&memory, &options);
  add(x);
  TempFile file;
  EXPECT_EQ(x.write_to_file(file.get()), expected);
  return file.text();
}

// Reads a text into a transfer object of its own.
struct Read {
  CountingMemory memory;
  KorXIoOptions options = reading();
  KorXTransObj x{&memory, &options};
  KorResult result;
  explicit Read(const std::string& text, int limit = 0, KorMap<KorString, KorArray<KorString>>* texts = nullptr) {
    TextStream in(text);
    KorXUtilities::clear();
    result = x.read_from_file(in.get(), limit, texts);
  }
  template <class E>
  E* map(int n) {
    KorCgEntity* e = nullptr;
    const KorResult r = x.get_KorCgEntity(n, e);
    EXPECT_TRUE(r.ok()) << r.message().c_str();
    auto* out = dynamic_cast<E*>(e);
    EXPECT_TRUE(out != nullptr);
    if (!out) delete e;
    return out;
  }
};

inline KorCgSplineCurve* cubic_curve(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c,
                                     const Kor3dPoint& d) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> poles;
  poles.append(a);
  poles.append(b);
  poles.append(c);
  poles.append(d);
  return new KorCgSplineCurve(basis, poles);
}

inline double dist(const Kor3dPoint& a, const Kor3dPoint& b) {
  return std::sqrt((a.x() - b.x()) * (a.x() - b.x()) + (a.y() - b.y()) * (a.y() - b.y()) +
                   (a.z() - b.z()) * (a.z() - b.z()));
}

// The wire of the writer's example: one edge over [0, 1] of a B-spline curve
// from the origin to (1, 0, 0), shape value 3, tolerances 0.001.
inline KorBrWire* example_wire() {
  auto* a = new KorBrVertex(Kor3dPoint(0, 0, 0), 0.001);
  auto* b = new KorBrVertex(Kor3dPoint(1, 0, 0), 0.001);
  auto* curve =
      cubic_curve(Kor3dPoint(0, 0, 0), Kor3dPoint(0.3, 0.1, 0), Kor3dPoint(0.7, -0.1, 0), Kor3dPoint(1, 0, 0));
  auto* e = new KorBrEdge(curve, KorInterval(0.0, 1.0), false, a, b, 0.001);
  KorArray<KorBrEdge*> edges;
  edges.append(e);
  auto* w = new KorBrWire(edges, 0.001, static_cast<KorBrWire::WireShape>(3));
  w->set_name(KorString("w1"));
  return w;
}

inline std::string vertex_text(double x, double tolerance) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "\nvertex{ 0 -1 0\n %f 2.0 3.0\n %f }vertex\n", x, tolerance);
  return buf;
}

}  // namespace xtest
