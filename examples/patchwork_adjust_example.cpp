// blx_patchwork_adjust_example: readjusting a Class-A patchwork after one of
// its surfaces was pulled. Four bicubic pieces A (lower left), B, C, D of the
// quadric (u, v, 0.2 (u - 1)^2 + 0.15 (v - 1)^2 + 0.1 u v) over [0, 2]^2 are
// entered into a topology manager and connected with connect_all(2, 2, 2, 1)
// (position, tangent and curvature continuity). A is lifted (every control
// point (i, j) by 0.1 (1 + i j / 36)) between prepare_adjust_aux and
// adjust_aux, as a drag step does; the pass moves B, C and D so that every
// shared edge holds again. Each shared edge is measured on the surfaces' own
// geometry at 50 points before and after the pass (gap, normal angle,
// relative difference of the normal curvatures across the edge) and printed.
// The measure is the kernel's boundary continuity (closest points, resolved to
// about 1e-9). The exit code is 0 when the pass succeeds and every shared edge
// is closed (gap <= 1e-8), tangent (1e-3 rad) and curvature continuous (5 %)
// again.
#include <algorithm>
#include <cstdio>

#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoParams.h"
#include "KorDMTopoUtils.h"
#include "KorGtBoundaryContinuity.h"
#include "KorHashMap.h"

namespace {

// The piece of the quadric over [u0, u0 + 1] x [v0, v0 + 1], exactly.
KorDMObject* example_piece(double u0, double v0) {
  KorCgEntity* e = KorCgTest_make_graph_piece({0.2, 0.15, 0.1, 1.0, 1.0}, u0, v0);
  return new KorDMObject(e, nullptr);
}

const KorCgSurface* example_surface(const KorDMObject* o) {
  return dynamic_cast<const KorCgSurface*>(o->get_working_entity());
}

struct ExampleSeam {
  const char* name;
  KorDMObject* first;
  int side;  // the side of `first` along the edge: 1 u-max, 2 v-max
  KorDMObject* second;
};

// Prints every seam; answers the largest gap, normal angle and curvature
// difference.
struct ExampleWorst {
  double gap = 0.0, angle = 0.0, curvature = 0.0;
};

ExampleWorst example_measure(const char* when, const ExampleSeam (&seams)[4]) {
  ExampleWorst worst;
  for (const ExampleSeam& s : seams) {
    KorGtBoundaryContinuity out;
    if (!korgt_measure_boundary_continuity(*example_surface(s.first), s.side, *example_surface(s.second), 50, 2, out)
             .ok()) {
      std::printf("%-7s %s: not measured\n", when, s.name);
      worst.gap = worst.angle = worst.curvature = 1.0;
      continue;
    }
    std::printf("%-7s %s: gap %.3e  normal angle %.3e rad  curvature difference %.3e\n", when, s.name, out.deviation[0],
                out.deviation[1], out.deviation[2]);
    worst.gap = std::max(worst.gap, out.deviation[0]);
    worst.angle = std::max(worst.angle, out.deviation[1]);
    worst.curvature = std::max(worst.curvature, out.deviation[2]);
  }
  return worst;
}

}  // namespace

int main() {
  KorDMObject* a = example_piece(0.0, 0.0);
  KorDMObject* b = example_piece(1.0, 0.0);
  KorDMObject* c = example_piece(0.0, 1.0);
  KorDMObject* d = example_piece(1.0, 1.0);
  auto* topo = new KorDMTopo(14, nullptr);
  // Tolerances: distance 1e-6, tangent angle 1e-3, curvature 5 %, torsion 1e-3.
  topo->set_parameter(KorDMParam::Topo(1, true, false, false, 1e-6, 1e-3, 0.05, 1e-3, 1e-6, 1e-3, 0.05, 1e-3, false,
                                       false, false, false, 28, 24, 11, 19));
  for (KorDMObject* o : {a, b, c, d}) topo->add_object(o, false);
  topo->connect_all(2, 2, 2, 1, nullptr);
  const ExampleSeam seams[4] = {{"A-B", a, 1, b}, {"A-C", a, 2, c}, {"B-D", b, 2, d}, {"C-D", c, 1, d}};

  KorArray<KorDMObject*> objects;
  objects.append(a);
  KorDMTopoAdjustInfo info;
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> faces;
  prepare_adjust_aux(false, true, false, false, objects, *topo, info, faces, a, nullptr);
  auto* lifted = dynamic_cast<KorCgSplineSurface*>(a->get_working_entity());
  for (std::size_t i = 0; i < 7; ++i)
    for (std::size_t j = 0; j < 7; ++j)
      (void)lifted->set_control_point(
          i, j, lifted->control_point(i, j) + Kor3dVector(0.0, 0.0, 0.1 * (1.0 + static_cast<double>(i * j) / 36.0)));
  example_measure("lifted", seams);
  const bool adjusted = adjust_aux(*topo, info, faces);
  const ExampleWorst after = example_measure("after", seams);
  std::printf("adjust pass %s\n", adjusted ? "done" : "failed");
  for (auto& entry : faces) delete entry.second;

  for (KorDMObject* o : {a, b, c, d}) {
    topo->remove_object(o, false);
    o->delete_object(false);
  }
  topo->delete_object(false);
  return adjusted && after.gap <= 1e-8 && after.angle <= 1e-3 && after.curvature <= 0.05 ? 0 : 1;
}
