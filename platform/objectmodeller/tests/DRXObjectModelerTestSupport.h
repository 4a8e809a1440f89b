// Shared helpers of the object-modeller tests: a temporary folder, documents
// of the kernel's test shapes, and sampled positions of any entity to compare
// two documents independently of how they were written.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "DRXObjectModeler.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"

class OMTestsFolder {
 public:
  OMTestsFolder() {
    char pattern[] = "/tmp/drxomXXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  ~OMTestsFolder() { std::filesystem::remove_all(folder_); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

// Positions of an entity on a 5 x 5 grid of each surface and 9 parameters of each curve.
inline void OMTestsSample(const KorCgEntity* e, std::vector<Kor3dPoint>& out) {
  auto surface = [&](const KorCgSurface* s) {
    const KorUVPar lo = s->uv_min(), hi = s->uv_max();
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j <= 4; ++j)
        out.push_back(s->position(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / 4, lo.v() + (hi.v() - lo.v()) * j / 4)));
  };
  auto curve = [&](const KorCgCurve* c, double a, double b) {
    for (int i = 0; i <= 8; ++i) out.push_back(c->position(a + (b - a) * i / 8));
  };
  if (auto* shell = dynamic_cast<const KorBrShell*>(e)) {
    for (std::size_t k = 0; k < shell->n_faces(); ++k) OMTestsSample(shell->face(k), out);
  } else if (auto* wire = dynamic_cast<const KorBrWire*>(e)) {
    for (std::size_t k = 0; k < wire->n_edges(); ++k)
      curve(wire->edge(k)->geometry(), wire->edge(k)->range().start(), wire->edge(k)->range().end());
  } else if (auto* face = dynamic_cast<const KorBrFace*>(e)) {
    surface(face->geometry());
  } else if (auto* s = dynamic_cast<const KorCgSurface*>(e)) {
    surface(s);
  } else if (auto* c = dynamic_cast<const KorCgCurve*>(e)) {
    curve(c, c->start_param(), c->end_param());
  }
}

inline std::vector<Kor3dPoint> OMTestsSampleBody(const DRXBody& body) {
  std::vector<Kor3dPoint> out;
  for (KorCgEntity* e : *body.GetContainer()) OMTestsSample(e, out);
  return out;
}

inline void OMTestsExpectSameSamples(const std::vector<Kor3dPoint>& a, const std::vector<Kor3dPoint>& b) {
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_LE(a[i].distance(b[i]), 1e-9) << i;
}

// Puts the provider back at the end of a test.
class OMTestsScopedOptions {
 public:
  explicit OMTestsScopedOptions(DRXModelExchangeOptionsProvider provider)
      : previous_(DRXSetModelExchangeOptionsProvider(provider)) {}
  ~OMTestsScopedOptions() { DRXSetModelExchangeOptionsProvider(previous_); }

 private:
  DRXModelExchangeOptionsProvider previous_;
};
