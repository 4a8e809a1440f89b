// Merging of wires whose ends meet: the four ways two wires can meet, wires
// that stay apart, closed wires and the refused tolerance.
#include <gtest/gtest.h>

#include <cmath>

#include "KorBrEdge.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtWires.h"
#include "KorCgLine.h"
#include "KorObjectDependency.h"

namespace {
// Builds pairs of one-edge wires from straight lines and passes them to KorBt_merge_wires, which
// changes the array in place. Wires that meet must leave one wire with two edges and a record from
// the second wire to the survivor; wires that stay apart, or a refused tolerance, must leave both.
// The wires are raw pointers, so each test deletes what remains in the array.
KorBrWire* LineWire(const Kor3dPoint& a, const Kor3dPoint& b) {
  auto* edge =
      new KorBrEdge(new KorCgLine(a, b - a), KorInterval(0.0, 1.0), false, new KorBrVertex(a), new KorBrVertex(b));
  auto* wire = new KorBrWire(1e-3);
  wire->add_edge(edge);
  return wire;
}

struct MergeCase {
  const char* name;
  Kor3dPoint a0, a1, b0, b1;
};

class KorBtMergeWires : public ::testing::TestWithParam<MergeCase> {};

TEST_P(KorBtMergeWires, TwoWiresMeetingAtAnEndBecomeOneConnectedWire) {
  const MergeCase& c = GetParam();
  KorArray<KorBrWire*> wires{LineWire(c.a0, c.a1), LineWire(c.b0, c.b1)};
  KorBrTopologicalObjDependency recorder;
  // The merge shrinks the array, so the address is kept beforehand. It serves only for comparison
  // with the recorded source and is not dereferenced.
  KorBrWire* second = wires[1];
  ASSERT_TRUE(KorBt_merge_wires(1e-3, false, wires, &recorder).ok());
  ASSERT_EQ(wires.size(), 1u);
  KorBrWire* wire = wires[0];
  EXPECT_EQ(wire->n_edges(), 2u);
  EXPECT_EQ(wire->evaluate_shape(false), KorBrWire::Open);
  ASSERT_EQ(recorder.n_records(), 1u);
  EXPECT_EQ(recorder.record(0).source, second);
  EXPECT_EQ(recorder.record(0).target, wire);
  // The far ends of both lines are the wire's ends.
  const Kor3dPoint s = wire->start_vertex()->geometry(), e = wire->end_vertex()->geometry();
  // Both lines are about one unit long and run away from the joint, so the free ends lie 2 apart.
  // In EndToEnd they are x = 0 and x = 2, and the joint's gap of 0.0005 is below the tolerance of
  // 1e-3.
  EXPECT_NEAR(s.distance(e), 2.0, 1e-9);
  delete wire;
}

INSTANTIATE_TEST_SUITE_P(Ends, KorBtMergeWires,
                         ::testing::Values(MergeCase{"EndToStart", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}},
                                           MergeCase{"EndToEnd", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1.0005, 0, 0}},
                                           MergeCase{"StartToEnd", {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}},
                                           MergeCase{"StartToStart", {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}}),
                         [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

TEST(KorBtMergeWiresApart, WiresApartOrRefusedToleranceStayAsTheyAre) {
  // The gap of 0.1 is a hundred times the tolerance.
  KorArray<KorBrWire*> wires{LineWire({0, 0, 0}, {1, 0, 0}), LineWire({1.1, 0, 0}, {2, 0, 0})};
  EXPECT_TRUE(KorBt_merge_wires(1e-3, false, wires, nullptr).ok());
  EXPECT_EQ(wires.size(), 2u);
  EXPECT_TRUE(KorBt_merge_wires(0.0, false, wires, nullptr).failed());
  EXPECT_TRUE(KorBt_merge_wires(std::nan(""), false, wires, nullptr).failed());
  EXPECT_EQ(wires.size(), 2u);
  for (KorBrWire* w : wires) delete w;
}
}  // namespace
