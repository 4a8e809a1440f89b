// The level rules of the surface edge step on hand-built edge records: the
// leading side against fixed flags, the tangent rule (screwed normals,
// collinear offsets), the coupling coefficients, the curvature and torsion
// rules, unhandled levels and degenerate samples. Results are measured in the
// tests: angles from cross products, normal components from dot products,
// the coefficients through the relation they define.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../src/KorDMTopoSrfEdgeRules.h"
#include "KorAssertionRecorder.h"
#include "KorDMSrfCont.h"

namespace {

constexpr const char* kEdgeRuleStem = "kordmtoposrf";
constexpr int kAtEdgeRuleNoEntity2 = 7980;
constexpr int kAtEdgeRuleTangentLevel = 7981;
constexpr int kAtEdgeRuleCurvatureLevel = 7982;
constexpr int kAtEdgeRuleDegenerate = 7983;
constexpr int kAtEdgeRuleTorsionLevel = 7984;
constexpr int kAtEdgeRuleScrew = 7986;

// lead values of the pass slot
constexpr int kEdgeRuleNoLead = 1;
constexpr int kEdgeRuleLead1 = 2;
constexpr int kEdgeRuleLead2 = 3;

const Kor3dVector kEdgeRuleX(1, 0, 0);
const Kor3dVector kEdgeRuleY(0, 1, 0);
const Kor3dVector kEdgeRuleZ(0, 0, 1);

// A record of n samples with every work array sized, all levels 1 and nothing
// fixed. By default each sample is a flat G1 join along x: both sides in the
// xy plane with normal z, edge tangent x, row-1 offsets -y (side 1) and +y
// (side 2), all higher rows zero.
struct EdgeRecord {
  explicit EdgeRecord(std::size_t count = 1) : n(count) {
    for (std::size_t i = 0; i < n; ++i) record.data.samples.append(new KorDMSrfContSingleData());
    record.cont_info.reset();
    auto& w = record.work_data;
    for (auto* a : {&w.points1, &w.points2}) a->set_size(n);
    for (auto* a : {&w.row1_offsets1,      &w.row1_offsets2,      &w.row2_offsets1,       &w.row2_offsets2,
                    &w.row3_offsets1,      &w.row3_offsets2,      &w.tangents1,           &w.tangents2,
                    &w.second_derivs1,     &w.second_derivs2,     &w.row1_tangent_diffs1, &w.row1_tangent_diffs2,
                    &w.row1_second_diffs1, &w.row1_second_diffs2, &w.row2_tangent_diffs1, &w.row2_tangent_diffs2,
                    &w.torsion_a1,         &w.torsion_a2,         &w.torsion_b1,          &w.torsion_b2})
      a->set_size(n);
    for (auto* a : {&w.lambda12, &w.mu12, &w.lambda21, &w.mu21}) a->set_size(n);
    w.normals1.set_size(n, Kor3dDirection::z_dir());
    w.normals2.set_size(n, Kor3dDirection::z_dir());
    for (std::size_t i = 0; i < n; ++i) {
      w.tangents1[i] = kEdgeRuleX;
      w.tangents2[i] = kEdgeRuleX;
      w.row1_offsets1[i] = -kEdgeRuleY;
      w.row1_offsets2[i] = kEdgeRuleY;
      w.lambda12[i] = w.lambda21[i] = -1.0;
    }
  }
  KorDMSrfEdgeRuleContext context(int lead, bool entity2_missing = false) const {
    return KorDMTopoSrfEdgeContext(record.cont_info, lead, entity2_missing);
  }
  void levels(int tan, int cur, int tor) {
    record.cont_info.tan_info = tan;
    record.cont_info.cur_info = cur;
    record.cont_info.tor_info = tor;
  }
  KorDMSrfContWorkData& w() { return record.work_data; }

  std::size_t n;
  KorDMSrfCont record;
};

double edge_rule_angle(const Kor3dVector& a, const Kor3dVector& b) {
  return std::atan2((a * b).length(), a % b);
}

bool edge_rule_test_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

TEST(KorDMTopoSrfEdgeRules, LeadOfThePassAgainstFixedFlags) {
  struct Case {
    const char* name;
    int lead;
    bool fixed1, fixed2;
    int expected;
    bool side2_condition;
  } cases[] = {
      {"lead 2 only", kEdgeRuleLead1, false, false, 1, false},
      {"lead 3 only", kEdgeRuleLead2, false, false, 2, true},
      {"no lead, nothing fixed", kEdgeRuleNoLead, false, false, 0, false},
      {"undecided lead, side 1 fixed", 0, true, false, 1, false},
      {"no lead, side 2 fixed", kEdgeRuleNoLead, false, true, 2, true},
      {"both fixed", kEdgeRuleNoLead, true, true, 0, false},
      {"lead 2 with side 2 fixed", kEdgeRuleLead1, false, true, 1, true},
      {"lead 3 with side 1 fixed", kEdgeRuleLead2, true, false, 1, true},
      {"both changed (4)", 4, false, false, 0, false},
  };
  for (const Case& c : cases) {
    EdgeRecord e;
    e.record.cont_info.fixed1[2] = c.fixed1;
    e.record.cont_info.fixed2[2] = c.fixed2;
    const KorDMSrfEdgeRuleContext ctx = e.context(c.lead);
    EXPECT_EQ(ctx.lead[2], c.expected) << c.name;
    EXPECT_EQ(ctx.side2_condition[2], c.side2_condition) << c.name;
    // Orders without fixed flags follow the lead alone.
    EXPECT_EQ(ctx.lead[0], c.lead == kEdgeRuleLead1 ? 1 : (c.lead == kEdgeRuleLead2 ? 2 : 0)) << c.name;
  }
}

TEST(KorDMTopoSrfEdgeRules, LevelOneRaisesOnlyTheFixedSides) {
  EdgeRecord e;
  e.record.cont_info.fixed1[1] = true;
  e.record.cont_info.fixed2[2] = true;
  e.record.cont_info.fixed1[3] = true;
  const KorDMSrfContWorkData before = e.w();
  auto ctx = e.context(kEdgeRuleNoLead);
  KorDMTopoSrfEdgeTangentRule(e.record, ctx);
  EXPECT_EQ(e.w().level_done1, 2);
  EXPECT_EQ(e.w().level_done2, 0);
  KorDMTopoSrfEdgeCurvatureRule(e.record, ctx);
  EXPECT_EQ(e.w().level_done1, 2);
  EXPECT_EQ(e.w().level_done2, 3);
  KorDMTopoSrfEdgeTorsionRule(e.record, ctx);
  EXPECT_EQ(e.w().level_done1, 4);
  EXPECT_EQ(e.w().level_done2, 3);
  EXPECT_EQ(e.w().row1_offsets2[0], before.row1_offsets2[0]);
  EXPECT_EQ(e.w().normals2[0], before.normals2[0]);
}

// Side 2 tilted by 0.4 rad about the edge: its normal and row-1 offset turn
// with it; the angle rule puts the normals at the sample's required angle.
TEST(KorDMTopoSrfEdgeRules, TangentRuleTurnsNormalsToTheRequiredAngleAndRotatesTheOffsets) {
  const double tilt = 0.4;
  const Kor3dVector n2(0, -std::sin(tilt), std::cos(tilt));
  const Kor3dVector a2 = 0.7 * Kor3dVector(0, std::cos(tilt), std::sin(tilt));
  const Kor3dVector a1 = 0.5 * -kEdgeRuleY;
  struct Case {
    const char* name;
    int tan, lead;
    double angle;  // required angle between the normals
    double cos;    // the sample's cosine (for the opposite normals case)
  } cases[] = {
      {"G1, side 1 leads", 2, kEdgeRuleLead1, 0.0, 1.0},
      {"G1, side 2 leads", 2, kEdgeRuleLead2, 0.0, 1.0},
      {"G1, no lead", 4, kEdgeRuleNoLead, 0.0, 1.0},
      {"angle 0.3, side 1 leads", 3, kEdgeRuleLead1, 0.3, std::cos(0.3)},
      {"angle 0.3, no lead", 3, kEdgeRuleNoLead, 0.3, std::cos(0.3)},
      {"opposite normals, side 1 leads", 2, kEdgeRuleLead1, M_PI, -1.0},
  };
  for (const Case& c : cases) {
    EdgeRecord e;
    e.levels(c.tan, 1, 1);
    e.record.data.samples[0]->cos_angle = c.cos;
    e.record.data.samples[0]->sin_angle = c.angle == M_PI ? 0.0 : std::sin(c.angle);
    e.w().normals2[0] = Kor3dDirection(n2);
    e.w().row1_offsets2[0] = a2;
    e.w().row1_offsets1[0] = a1;
    KorAssertionRecorder reports;
    auto ctx = e.context(c.lead);
    KorDMTopoSrfEdgeTangentRule(e.record, ctx);
    EXPECT_TRUE(reports.empty()) << c.name;
    const Kor3dVector m1 = e.w().normals1[0], m2 = e.w().normals2[0];
    const Kor3dVector b1 = e.w().row1_offsets1[0], b2 = e.w().row1_offsets2[0];
    EXPECT_NEAR(edge_rule_angle(m1, m2), c.angle, 1e-12) << c.name;
    if (c.lead == kEdgeRuleLead1) {
      EXPECT_LE(edge_rule_angle(m1, kEdgeRuleZ), 1e-15) << c.name;
    }
    if (c.lead == kEdgeRuleLead2) {
      EXPECT_LE(edge_rule_angle(m2, n2), 1e-15) << c.name;
    }
    // Offsets stay in their own tangent planes, across the edge, lengths kept.
    EXPECT_NEAR(b1 % m1, 0.0, 1e-12) << c.name;
    EXPECT_NEAR(b2 % m2, 0.0, 1e-12) << c.name;
    EXPECT_NEAR(b1 % kEdgeRuleX, 0.0, 1e-12) << c.name;
    EXPECT_NEAR(b2 % kEdgeRuleX, 0.0, 1e-12) << c.name;
    EXPECT_NEAR(b1.length(), 0.5, 1e-12) << c.name;
    EXPECT_NEAR(b2.length(), 0.7, 1e-12) << c.name;
    EXPECT_EQ(e.w().level_done1, 2) << c.name;
    EXPECT_EQ(e.w().level_done2, 2) << c.name;
  }
}

// A normal the rule cannot place is reported once per edge; the offset turns
// with whatever the normal holds afterwards.
TEST(KorDMTopoSrfEdgeRules, TangentRuleReportsNormalsItCannotPlace) {
  EdgeRecord e(3);
  e.levels(3, 1, 1);
  // Sample 1: plain G1, but side 2's edge tangent leaves the xy plane, so the
  // copied normal of side 1 is not orthogonal to it: copied anyway.
  e.w().tangents2[1] = Kor3dVector(1, 0, 0.5);
  e.w().normals2[1] = Kor3dDirection(0, 0.3, 1);
  e.w().row1_offsets2[1] = Kor3dVector(0.1, 0.2, 0.3);
  // Sample 2: at 0.3 rad about a tangent along side 1's normal: no solution,
  // nothing turns.
  e.record.data.samples[2]->cos_angle = std::cos(0.3);
  e.record.data.samples[2]->sin_angle = std::sin(0.3);
  e.w().tangents2[2] = kEdgeRuleZ;
  e.w().normals2[2] = Kor3dDirection(0, 0.3, 1);
  e.w().row1_offsets2[2] = Kor3dVector(0.1, 0.2, 0.3);
  const KorDMSrfContWorkData before = e.w();
  KorAssertionRecorder reports;
  auto ctx = e.context(kEdgeRuleLead1);
  KorDMTopoSrfEdgeTangentRule(e.record, ctx);
  EXPECT_EQ(reports.count_of(kEdgeRuleStem, kAtEdgeRuleScrew), 1u);
  EXPECT_LE(edge_rule_angle(e.w().normals2[1], kEdgeRuleZ), 1e-15);
  EXPECT_NEAR(e.w().row1_offsets2[1].length(), before.row1_offsets2[1].length(), 1e-15);
  EXPECT_NEAR(edge_rule_angle(e.w().row1_offsets2[1], kEdgeRuleZ),
              edge_rule_angle(before.row1_offsets2[1], before.normals2[1]), 1e-12);
  EXPECT_EQ(e.w().normals2[2], before.normals2[2]);
  EXPECT_LE((e.w().row1_offsets2[2] - before.row1_offsets2[2]).length(), 1e-15);
  EXPECT_LE(edge_rule_angle(e.w().normals2[0], kEdgeRuleZ), 1e-15);
}

TEST(KorDMTopoSrfEdgeRules, CollinearRuleKeepsLengthsAndSigns) {
  struct Case {
    const char* name;
    int tan, lead;
    Kor3dVector a1, a2;
    Kor3dVector line;  // expected common line
  } cases[] = {
      {"side 1 leads", 5, kEdgeRuleLead1, {0, -1, 0.2}, {0.3, 0.8, 0.1}, {0, -1, 0.2}},
      {"side 2 leads", 6, kEdgeRuleLead2, {0, -1, 0.2}, {0.3, 0.8, 0.1}, {0.3, 0.8, 0.1}},
      {"opposite offsets, side 1 leads", 5, kEdgeRuleLead1, {0, -1, 0}, {0.1, 2, 0}, {0, 1, 0}},
      {"A1 = -A2, no lead", 5, kEdgeRuleNoLead, {0.2, -1, 0.1}, {-0.2, 1, -0.1}, {-0.2, 1, -0.1}},
      {"no lead, opposite", 5, kEdgeRuleNoLead, {0, -1, 0.2}, {0.1, 1, 0.3}, {0.1, 2, 0.1}},
      {"no lead, same side", 5, kEdgeRuleNoLead, {0, 1, 0.2}, {0.1, 1, 0.3}, {0.1, 2, 0.5}},
  };
  for (const Case& c : cases) {
    EdgeRecord e;
    e.levels(c.tan, 1, 1);
    e.w().row1_offsets1[0] = c.a1;
    e.w().row1_offsets2[0] = c.a2;
    const Kor3dDirection n1 = e.w().normals1[0];
    auto ctx = e.context(c.lead);
    KorDMTopoSrfEdgeTangentRule(e.record, ctx);
    const Kor3dVector b1 = e.w().row1_offsets1[0], b2 = e.w().row1_offsets2[0];
    EXPECT_LE((b1 * c.line).length(), 1e-12 * c.line.length()) << c.name;
    EXPECT_LE((b2 * c.line).length(), 1e-12 * c.line.length()) << c.name;
    EXPECT_NEAR(b1.length(), c.a1.length(), 1e-12) << c.name;
    EXPECT_NEAR(b2.length(), c.a2.length(), 1e-12) << c.name;
    // Each offset keeps its side of the line; a leader is not touched.
    EXPECT_GT(b1 % c.a1, 0.0) << c.name;
    EXPECT_GT(b2 % c.a2, 0.0) << c.name;
    if (c.lead == kEdgeRuleLead1) {
      EXPECT_EQ(b1, c.a1) << c.name;
    }
    if (c.lead == kEdgeRuleLead2) {
      EXPECT_EQ(b2, c.a2) << c.name;
    }
    EXPECT_EQ(e.w().normals1[0], n1) << c.name;
    EXPECT_EQ(e.w().level_done2, 2) << c.name;
  }
}

TEST(KorDMTopoSrfEdgeRules, UnhandledTangentLevelsAndAMissingSideAreReported) {
  for (int level : {0, 7, -1}) {
    EdgeRecord e;
    e.levels(level, 1, 1);
    e.w().row1_offsets2[0] = Kor3dVector(0.3, 1, 0.2);
    KorAssertionRecorder reports;
    auto ctx = e.context(kEdgeRuleLead1);
    KorDMTopoSrfEdgeTangentRule(e.record, ctx);
    EXPECT_EQ(reports.count_of(kEdgeRuleStem, kAtEdgeRuleTangentLevel), 1u) << level;
    EXPECT_EQ(e.w().row1_offsets2[0], Kor3dVector(0.3, 1, 0.2)) << level;
    EXPECT_EQ(e.w().level_done1, 0) << level;
  }
  EdgeRecord e;
  e.levels(5, 1, 1);
  e.w().row1_offsets2[0] = Kor3dVector(0.3, 1, 0.2);
  KorAssertionRecorder reports;
  auto ctx = e.context(kEdgeRuleLead1, true);
  KorDMTopoSrfEdgeTangentRule(e.record, ctx);
  EXPECT_EQ(reports.count_of(kEdgeRuleStem, kAtEdgeRuleNoEntity2), 1u);
  EXPECT_LE((e.w().row1_offsets2[0] * kEdgeRuleY).length(), 1e-15);  // the rule still ran
  EXPECT_EQ(e.w().level_done2, 2);
}

TEST(KorDMTopoSrfEdgeRules, ZeroRowOneOffsetsLeaveTheirSamplesAndAreReportedOnce) {
  EdgeRecord e(3);
  e.levels(5, 1, 1);
  e.w().row1_offsets1[0] = Kor3dVector();
  e.w().row1_offsets1[2] = Kor3dVector();
  e.w().row1_offsets2[0] = e.w().row1_offsets2[1] = e.w().row1_offsets2[2] = Kor3dVector(0.2, 1, 0);
  KorAssertionRecorder reports;
  auto ctx = e.context(kEdgeRuleLead1);
  KorDMTopoSrfEdgeTangentRule(e.record, ctx);
  EXPECT_EQ(reports.count_of(kEdgeRuleStem, kAtEdgeRuleDegenerate), 1u);
  EXPECT_EQ(e.w().row1_offsets2[0], Kor3dVector(0.2, 1, 0));
  EXPECT_EQ(e.w().row1_offsets2[2], Kor3dVector(0.2, 1, 0));
  EXPECT_LE((e.w().row1_offsets2[1] * kEdgeRuleY).length(), 1e-15);
  // Both sides with zero offsets and no lead: no direction to share.
  e.w().row1_offsets2[0] = Kor3dVector();
  auto free_ctx = e.context(kEdgeRuleNoLead);
  KorDMTopoSrfEdgeTangentRule(e.record, free_ctx);
  EXPECT_TRUE(edge_rule_test_finite(e.w().row1_offsets1[0]));
  EXPECT_TRUE(edge_rule_test_finite(e.w().row1_offsets2[0]));
}

// The coefficients express each side's offset in the other's offset and edge
// tangent: A1 = l12 A2 + (m12 / 3) T2 and A2 = l21 A1 + (m21 / 3) T1.
TEST(KorDMTopoSrfEdgeRules, CouplingCoefficientsReproduceTheOffsets) {
  EdgeRecord e(3);
  e.levels(2, 2, 1);
  e.w().row1_offsets1[0] = Kor3dVector(0.3, -1, 0);
  e.w().row1_offsets2[0] = Kor3dVector(0.2, 0.8, 0);
  e.w().tangents2[0] = Kor3dVector(1.5, 0.1, 0);
  e.w().row1_offsets1[1] = Kor3dVector(-0.4, -2, 0);
  e.w().tangents1[1] = Kor3dVector(0.9, -0.2, 0);
  // Sample 2: side 2's offset runs along its edge tangent.
  e.w().row1_offsets2[2] = Kor3dVector(2, 0, 0);
  e.w().lambda12[2] = 7.0;
  KorAssertionRecorder reports;
  auto ctx = e.context(kEdgeRuleNoLead);
  KorDMTopoSrfEdgeCoupling(e.record, ctx);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& w = e.w();
    const Kor3dVector r1 = w.lambda12[i] * w.row1_offsets2[i] + (w.mu12[i] / 3.0) * w.tangents2[i];
    const Kor3dVector r2 = w.lambda21[i] * w.row1_offsets1[i] + (w.mu21[i] / 3.0) * w.tangents1[i];
    EXPECT_LE((r1 - w.row1_offsets1[i]).length(), 1e-12) << i;
    EXPECT_LE((r2 - w.row1_offsets2[i]).length(), 1e-12) << i;
  }
  EXPECT_EQ(e.w().lambda12[2], 7.0);
  EXPECT_EQ(reports.count_of(kEdgeRuleStem, kAtEdgeRuleDegenerate), 1u);
}

TEST(KorDMTopoSrfEdgeRules, CollinearLevelFiveHasExactlyZeroMu) {
  for (int tan : {5, 6}) {
    EdgeRecord e;
    e.levels(tan, 1, 2);
    e.w().row1_offsets1[0] = Kor3dVector(0.1, -1, 0.05);
    e.w().row1_offsets2[0] = Kor3dVector(-0.2, 2, -0.1);
    e.w().tangents1[0] = e.w().tangents2[0] = Kor3dVector(1, 0.1, 0);
    e.w().normals1[0] = e.w().normals2[0] = Kor3dDirection(Kor3dVector(1, 0.1, 0) * Kor3dVector(0.1, -1, 0.05));
    auto ctx = e.context(kEdgeRuleNoLead);
    KorDMTopoSrfEdgeCoupling(e.record, ctx);
    EXPECT_NEAR(e.w().lambda12[0], -0.5, 1e-12) << tan;
    EXPECT_NEAR(e.w().lambda21[0], -2.0, 1e-12) << tan;
    if (tan == 5) {
      EXPECT_EQ(e.w().mu12[0], 0.0);
      EXPECT_EQ(e.w().mu21[0], 0.0);
    } else {
      EXPECT_NEAR(e.w().mu12[0], 0.0, 1e-12);
      EXPECT_NEAR(e.w().mu21[0], 0.0, 1e-12);
    }
  }
  // Curvature and torsion not required: nothing is computed.
  EdgeRecord e;
  e.levels(2, 1, 1);
  e.w().mu12[0] = 9.0;
  auto ctx = e.context(kEdgeRuleNoLead);
  KorDMTopoSrfEdgeCoupling(e.record, ctx);
  EXPECT_EQ(e.w().mu12[0], 9.0);
  EXPECT_EQ(e.w().lambda12[0], -1.0);
}

// Curvature level 2 on the flat join (N = z for both sides): the normal terms
// m1 = (l21 B1 + 0.5 m21 dA1).z and m2 = (l12 B2 + 0.5 m12 dA2).z.
TEST(KorDMTopoSrfEdgeRules, CurvatureLevelTwoMatchesTheNormalTerms) {
  struct Case {
    const char* name;
    int tan, lead;
    double l21, l12, mu21, mu12;
    double b1z, b2z;
    double expected1, expected2;  // normal terms afterwards (NaN: equal to each other)
  } cases[] = {
      {"no lead, 2e-2 and 8e-2", 2, kEdgeRuleNoLead, 1, 1, 0, 0, 2e-2, 8e-2, 5e-2, 5e-2},
      {"no lead, opposite", 2, kEdgeRuleNoLead, 1, 1, 0, 0, 3e-2, -3e-2, 0, 0},
      {"no lead, a small and a large term", 2, kEdgeRuleNoLead, 1, 1, 0, 0, 1e-4, 1.0, 0.50005, 0.50005},
      {"no lead, collinear", 5, kEdgeRuleNoLead, 0.5, 2, 0, 0, 4e-2, 4e-2, 5e-2, 5e-2},
      {"side 1 leads", 2, kEdgeRuleLead1, -0.8, -1.3, 0.4, -0.2, 0.3, 0.05, NAN, NAN},
      {"side 2 leads", 2, kEdgeRuleLead2, -0.8, -1.3, 0.4, -0.2, 0.3, 0.05, NAN, NAN},
  };
  for (const Case& c : cases) {
    EdgeRecord e;
    e.levels(c.tan, 2, 1);
    auto& w = e.w();
    w.lambda21[0] = c.l21;
    w.lambda12[0] = c.l12;
    w.mu21[0] = c.mu21;
    w.mu12[0] = c.mu12;
    w.row1_tangent_diffs1[0] = Kor3dVector(0.1, 0.2, 0.15);
    w.row1_tangent_diffs2[0] = Kor3dVector(-0.1, 0.3, -0.05);
    w.row2_offsets1[0] = Kor3dVector(0.1, -0.7, c.b1z);
    w.row2_offsets2[0] = Kor3dVector(-0.3, 0.6, c.b2z);
    const double leader1 = (c.l21 * w.row2_offsets1[0] + 0.5 * c.mu21 * w.row1_tangent_diffs1[0]) % kEdgeRuleZ;
    const double leader2 = (c.l12 * w.row2_offsets2[0] + 0.5 * c.mu12 * w.row1_tangent_diffs2[0]) % kEdgeRuleZ;
    auto ctx = e.context(c.lead);
    KorDMTopoSrfEdgeCurvatureRule(e.record, ctx);
    const double dz = c.tan == 5 ? 0.0 : 1.0;
    const double m1 = (c.l21 * w.row2_offsets1[0] + dz * 0.5 * c.mu21 * w.row1_tangent_diffs1[0]) % kEdgeRuleZ;
    const double m2 = (c.l12 * w.row2_offsets2[0] + dz * 0.5 * c.mu12 * w.row1_tangent_diffs2[0]) % kEdgeRuleZ;
    if (std::isnan(c.expected1)) {
      EXPECT_NEAR(m1, m2, 1e-15) << c.name;
      EXPECT_NEAR(c.lead == kEdgeRuleLead1 ? m1 : m2, c.lead == kEdgeRuleLead1 ? leader1 : leader2, 1e-15) << c.name;
    } else {
      EXPECT_NEAR(m1, c.expected1, 1e-15) << c.name;
      EXPECT_NEAR(m2, c.expected2, 1e-15) << c.name;
    }
    // Only normal components move.
    EXPECT_EQ(w.row2_offsets1[0].x(), 0.1) << c.name;
    EXPECT_EQ(w.row2_offsets2[0].y(), 0.6) << c.name;
    EXPECT_EQ(w.level_done1, 3) << c.name;
    EXPECT_EQ(w.level_done2, 3) << c.name;
  }
}

TEST(KorDMTopoSrfEdgeRules, CurvatureLevelThreeKeepsComponentsAlongOffsetsAndNormal) {
  // Side 2 tilted: its row-1 offset and normal differ from side 1's.
  const Kor3dVector a1(0.2, -1, 0), a2(-0.1, 2, 0.4);
  const Kor3dVector b1(0.3, 0.5, 0.2), b2(-0.2, 0.1, 0.6);
  for (int lead : {kEdgeRuleLead1, kEdgeRuleNoLead}) {
    EdgeRecord e;
    e.levels(2, 3, 1);
    auto& w = e.w();
    w.row1_offsets1[0] = a1;
    w.row1_offsets2[0] = a2;
    w.normals2[0] = Kor3dDirection(kEdgeRuleX * a2);
    w.row2_offsets1[0] = b1;
    w.row2_offsets2[0] = b2;
    auto ctx = e.context(lead);
    KorDMTopoSrfEdgeCurvatureRule(e.record, ctx);
    const Kor3dVector n1 = w.normals1[0];
    if (lead == kEdgeRuleLead1) {
      EXPECT_EQ(w.row2_offsets1[0], b1);
      // Components along A1 and N1 only.
      EXPECT_NEAR(w.row2_offsets2[0] % (a1 * n1), 0.0, 1e-14);
      EXPECT_NEAR(w.row2_offsets2[0] % a1, b2 % a1, 1e-14);
      EXPECT_NEAR(w.row2_offsets2[0] % n1, (b1 % n1) * a2.sq_length() / a1.sq_length(), 1e-14);
    } else {
      // m1 = 0.2 and m2 = B2.N1 = 0.6: product above the threshold; the common
      // part is orthogonal to A1 and both keep their components along their own offsets.
      EXPECT_NEAR(w.row2_offsets1[0] % a1, b1 % a1, 1e-14);
      const Kor3dVector c1 = w.row2_offsets1[0] - ((b1 % a1) / a1.sq_length()) * a1;
      const Kor3dVector c2 = w.row2_offsets2[0] - ((b2 % a2) / a2.sq_length()) * a2;
      // What each side adds beyond its own offset line is one common vector, scaled by 1/|A_other|^2.
      EXPECT_LE((c1 * a2.sq_length() - c2 * a1.sq_length()).length(), 1e-13);
      EXPECT_NEAR(c1 % a1, 0.0, 1e-14);
    }
  }
  // No lead and a small product: both end on their own offset lines.
  EdgeRecord e;
  e.levels(2, 3, 1);
  e.w().row1_offsets1[0] = a1;
  e.w().row1_offsets2[0] = a2;
  e.w().row2_offsets1[0] = Kor3dVector(0.3, 0.5, 1e-4);
  e.w().row2_offsets2[0] = b2;
  auto ctx = e.context(kEdgeRuleNoLead);
  KorDMTopoSrfEdgeCurvatureRule(e.record, ctx);
  EXPECT_LE((e.w().row2_offsets1[0] * a1).length(), 1e-15);
  EXPECT_LE((e.w().row2_offsets2[0] * a2).length(), 1e-15);
}

TEST(KorDMTopoSrfEdgeRules, CurvatureLevelsOutsideTheRulesChangeNothing) {
  struct Case {
    int level;
    bool reported;
  } cases[] = {{4, false}, {0, true}, {5, true}};
  for (const Case& c : cases) {
    EdgeRecord e;
    e.levels(2, c.level, 1);
    e.w().row2_offsets2[0] = Kor3dVector(0.1, 0.2, 0.3);
    e.w().level_done1 = e.w().level_done2 = 2;
    KorAssertionRecorder reports;
    auto ctx = e.context(kEdgeRuleLead1);
    KorDMTopoSrfEdgeCurvatureRule(e.record, ctx);
    EXPECT_EQ(reports.count_of(kEdgeRuleStem, kAtEdgeRuleCurvatureLevel), c.reported ? 1u : 0u) << c.level;
    EXPECT_EQ(e.w().row2_offsets2[0], Kor3dVector(0.1, 0.2, 0.3)) << c.level;
    EXPECT_EQ(e.w().level_done1, 2) << c.level;
    EXPECT_EQ(e.w().level_done2, 2) << c.level;
  }
}

TEST(KorDMTopoSrfEdgeRules, CurvatureWithZeroOrNonFiniteCouplingLeavesTheSample) {
  EdgeRecord e(3);
  e.levels(2, 2, 1);
  auto& w = e.w();
  w.lambda12[0] = 0.0;
  w.lambda12[1] = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t i = 0; i < 3; ++i) w.row2_offsets2[i] = Kor3dVector(0, 0.1, 0.4);
  w.row2_offsets1[2] = Kor3dVector(0, 0.1, 0.2);
  KorAssertionRecorder reports;
  auto ctx = e.context(kEdgeRuleLead1);
  KorDMTopoSrfEdgeCurvatureRule(e.record, ctx);
  EXPECT_EQ(reports.count_of(kEdgeRuleStem, kAtEdgeRuleDegenerate), 1u);
  EXPECT_EQ(w.row2_offsets2[0], Kor3dVector(0, 0.1, 0.4));
  EXPECT_EQ(w.row2_offsets2[1], Kor3dVector(0, 0.1, 0.4));
  EXPECT_NEAR(w.row2_offsets2[2].z(), 0.2, 1e-15);  // -B2.z = -B1.z with l = -1
  // A second rule meeting degenerate data on the same edge does not report again.
  e.levels(2, 3, 1);
  w.row1_offsets1[1] = Kor3dVector();
  KorDMTopoSrfEdgeCurvatureRule(e.record, ctx);
  EXPECT_EQ(reports.count_of(kEdgeRuleStem, kAtEdgeRuleDegenerate), 1u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(edge_rule_test_finite(w.row2_offsets2[i])) << i;
}

// Torsion on the flat join with orthonormal A and T: the dual basis is (A, T)
// itself, so G = C + (9 - 6 B.A) B - 9 (B.T) dA, and with B = 0, S = 0 and dA = 0
// also F = dB and H = ddA / 2.
Kor3dVector edge_rule_flat_g(const Kor3dVector& a, const Kor3dVector& c, const Kor3dVector& b, const Kor3dVector& da) {
  return c + (9.0 - 6.0 * (b % a)) * b - 9.0 * (b % kEdgeRuleX) * da;
}

TEST(KorDMTopoSrfEdgeRules, TorsionLevelTwoMatchesTheNormalTerms) {
  struct Case {
    const char* name;
    int tan;
    double l, mu;     // l21 = l12 = l, mu21 = mu12 = mu
    double c1z, c2z;  // normal components of the row-3 offsets
    double expected;  // common normal term afterwards
  } cases[] = {
      {"2e-2 and 8e-2", 2, 1, 0, 1e-2, 4e-2, 5e-2},
      {"opposite signs", 2, 1, 0, 1e-2, -4e-2, -3e-2},
      {"a small and a large term", 2, 1, 0, 5e-5, 0.5, 0.50005},
      {"negative lambda, second weights", 2, -0.5, 0.4, 0.03, 0.02, NAN},
      {"collinear, 2e-2 and 8e-2", 5, 4, 0, 2.5e-3, 1e-2, 5e-2},
      {"collinear, opposite signs", 5, 4, 0, 2.5e-3, -1e-2, -3e-2},
  };
  for (const Case& c : cases) {
    EdgeRecord e;
    e.levels(c.tan, 2, 2);
    auto& w = e.w();
    w.lambda12[0] = w.lambda21[0] = c.l;
    w.mu12[0] = w.mu21[0] = c.mu;
    w.row3_offsets1[0] = Kor3dVector(0.2, -0.1, c.c1z);
    w.row3_offsets2[0] = Kor3dVector(0.4, 0.3, c.c2z);
    w.row2_tangent_diffs1[0] = Kor3dVector(0, 0.1, 0.05);
    w.row2_tangent_diffs2[0] = Kor3dVector(0, -0.2, 0.02);
    w.row1_second_diffs1[0] = Kor3dVector(0.1, 0, 0.03);
    w.row1_second_diffs2[0] = Kor3dVector(0, 0, -0.01);
    auto ctx = e.context(kEdgeRuleNoLead);
    KorDMTopoSrfEdgeTorsionRule(e.record, ctx);
    // Weights of the normal terms: (l + 1) l, (2 l + 1) mu, mu^2 for l > 0,
    // otherwise (1 - l) l, (1 - 2 l) mu, -mu^2; collinear offsets weigh G
    // alone by sqrt|l| l.
    const double l = c.l, mu = c.mu;
    const bool collinear = c.tan == 5;
    const double wg = collinear ? std::sqrt(std::fabs(l)) * l : (l > 0 ? (l + 1) * l : (1 - l) * l);
    const double wf = collinear ? 0.0 : (l > 0 ? (2 * l + 1) * mu : (1 - 2 * l) * mu);
    const double wh = collinear ? 0.0 : (l > 0 ? mu * mu : -mu * mu);
    auto term = [&](bool side1) {
      const Kor3dVector cc = side1 ? w.row3_offsets1[0] : w.row3_offsets2[0];
      const Kor3dVector f = side1 ? w.row2_tangent_diffs1[0] : w.row2_tangent_diffs2[0];
      const Kor3dVector h = 0.5 * (side1 ? w.row1_second_diffs1[0] : w.row1_second_diffs2[0]);
      return (wg * cc + wf * f + wh * h) % kEdgeRuleZ;
    };
    const double m1 = term(true), m2 = term(false);
    if (std::isnan(c.expected)) {
      EXPECT_NEAR(m1, m2, 1e-15) << c.name;
    } else {
      EXPECT_NEAR(m1, c.expected, 1e-15) << c.name;
      EXPECT_NEAR(m2, c.expected, 1e-15) << c.name;
    }
    EXPECT_EQ(w.row3_offsets1[0].x(), 0.2) << c.name;
    EXPECT_EQ(w.row3_offsets2[0].y(), 0.3) << c.name;
    EXPECT_EQ(w.level_done1, 4) << c.name;
  }
}

TEST(KorDMTopoSrfEdgeRules, AMissingSideTwoIsReportedByEachRuleWhichStillRuns) {
  EdgeRecord e;
  e.levels(2, 2, 2);
  e.w().lambda12[0] = e.w().lambda21[0] = 1.0;
  e.w().row2_offsets2[0] = Kor3dVector(0, 0.2, 0.3);
  e.w().row3_offsets2[0] = Kor3dVector(0, 0.2, 0.3);
  KorAssertionRecorder reports;
  auto ctx = e.context(kEdgeRuleLead1, true);
  KorDMTopoSrfEdgeCurvatureRule(e.record, ctx);
  EXPECT_EQ(reports.count_of(kEdgeRuleStem, kAtEdgeRuleNoEntity2), 1u);
  EXPECT_EQ(e.w().level_done2, 3);
  EXPECT_EQ(e.w().row2_offsets2[0], Kor3dVector(0, 0.2, 0));  // B2.z follows B1.z = 0
  KorDMTopoSrfEdgeTorsionRule(e.record, ctx);
  EXPECT_EQ(reports.count_of(kEdgeRuleStem, kAtEdgeRuleNoEntity2), 2u);
  EXPECT_EQ(e.w().level_done2, 4);
  EXPECT_NE(e.w().row3_offsets2[0], Kor3dVector(0, 0.2, 0.3));
}

TEST(KorDMTopoSrfEdgeRules, TorsionWithALeadingSideMatchesItsNormalTerm) {
  const Kor3dVector b1(0.1, 0.3, 0.2), b2(-0.2, 0.4, 0.1);
  const Kor3dVector da1(0.05, 0.1, 0.02), da2(-0.03, 0.2, 0.04);
  struct Case {
    const char* name;
    int tan, tor, lead;
  } cases[] = {{"collinear, side 1 leads", 5, 2, kEdgeRuleLead1},
               {"plane, side 1 leads", 2, 4, kEdgeRuleLead1},
               {"plane, side 2 leads", 2, 4, kEdgeRuleLead2},
               {"plane, no lead", 2, 4, kEdgeRuleNoLead}};
  for (const Case& c : cases) {
    EdgeRecord e;
    e.levels(c.tan, 2, c.tor);
    auto& w = e.w();
    w.lambda21[0] = -1.2;
    w.lambda12[0] = 1.0 / -1.2;
    w.row2_offsets1[0] = b1;
    w.row2_offsets2[0] = b2;
    w.row1_tangent_diffs1[0] = da1;
    w.row1_tangent_diffs2[0] = da2;
    w.row3_offsets1[0] = Kor3dVector(0.5, 0.6, 0.7);
    w.row3_offsets2[0] = Kor3dVector(-0.5, 0.2, 0.3);
    const KorDMSrfContWorkData before = w;
    auto ctx = e.context(c.lead);
    KorDMTopoSrfEdgeTorsionRule(e.record, ctx);
    const double g1 = edge_rule_flat_g(-kEdgeRuleY, w.row3_offsets1[0], b1, da1) % kEdgeRuleZ;
    const double g2 = edge_rule_flat_g(kEdgeRuleY, w.row3_offsets2[0], b2, da2) % kEdgeRuleZ;
    if (c.tor == 2) {
      EXPECT_NEAR(g2, std::pow(-1.2, 3) * g1, 1e-13) << c.name;
    } else if (c.lead == kEdgeRuleLead1) {
      EXPECT_NEAR(g2, 0.0, 1e-14) << c.name;
    } else if (c.lead == kEdgeRuleLead2) {
      EXPECT_NEAR(g1, 0.0, 1e-14) << c.name;
    } else {
      EXPECT_EQ(w.row3_offsets1[0], before.row3_offsets1[0]) << c.name;
      EXPECT_EQ(w.row3_offsets2[0], before.row3_offsets2[0]) << c.name;
    }
    if (c.lead != kEdgeRuleLead2) {
      EXPECT_EQ(w.row3_offsets1[0], before.row3_offsets1[0]) << c.name;
    }
    EXPECT_EQ(w.row3_offsets2[0].x(), -0.5) << c.name;
    EXPECT_EQ(w.row3_offsets2[0].y(), 0.2) << c.name;
    EXPECT_EQ(w.level_done1, 4) << c.name;
    EXPECT_EQ(w.level_done2, 4) << c.name;
  }
}

TEST(KorDMTopoSrfEdgeRules, TorsionDualBasisIsDualToTheOffsetAndTangent) {
  EdgeRecord e;
  e.levels(2, 2, 2);
  auto& w = e.w();
  w.row1_offsets1[0] = Kor3dVector(0.4, -1, 0);
  w.tangents1[0] = Kor3dVector(2, 0.3, 0);
  w.row1_offsets2[0] = Kor3dVector(-0.3, 0.7, 0);
  w.tangents2[0] = Kor3dVector(1, 0.5, 0);
  w.lambda12[0] = w.lambda21[0] = 1.0;
  auto ctx = e.context(kEdgeRuleNoLead);
  KorDMTopoSrfEdgeTorsionRule(e.record, ctx);
  struct Side {
    Kor3dVector a, t, as, ts;
  } sides[] = {{w.row1_offsets1[0], w.tangents1[0], w.torsion_a1[0], w.torsion_b1[0]},
               {w.row1_offsets2[0], w.tangents2[0], w.torsion_a2[0], w.torsion_b2[0]}};
  for (const Side& s : sides) {
    EXPECT_NEAR(s.as % s.a, 1.0, 1e-14);
    EXPECT_NEAR(s.as % s.t, 0.0, 1e-14);
    EXPECT_NEAR(s.ts % s.t, 1.0, 1e-14);
    EXPECT_NEAR(s.ts % s.a, 0.0, 1e-14);
  }
}

TEST(KorDMTopoSrfEdgeRules, TorsionLevelThreeCancelsTheNormalDefect) {
  // A2 = r A1 with r = -2 (the offsets point to opposite sides), B = 0:
  // without a lead the defect is C1 - q^3 C2 with q = 1 / r, the share of C2
  // scaled by 1 / q^3; a follower takes r^3 C1.
  for (int lead : {kEdgeRuleNoLead, kEdgeRuleLead1}) {
    EdgeRecord e;
    e.levels(2, 2, 3);
    auto& w = e.w();
    const double r = -2.0;
    w.row1_offsets2[0] = r * w.row1_offsets1[0];
    const Kor3dVector c1(0.3, 0.1, 0.5), c2(-0.2, 0.4, 0.05);
    w.row3_offsets1[0] = c1;
    w.row3_offsets2[0] = c2;
    auto ctx = e.context(lead);
    KorDMTopoSrfEdgeTorsionRule(e.record, ctx);
    const Kor3dVector d1 = w.row3_offsets1[0] - c1, d2 = w.row3_offsets2[0] - c2;
    EXPECT_LE((d1 * kEdgeRuleZ).length(), 1e-15);
    EXPECT_LE((d2 * kEdgeRuleZ).length(), 1e-15);
    if (lead == kEdgeRuleNoLead) {
      const double q = 1.0 / r;
      EXPECT_NEAR(w.row3_offsets1[0].z() - q * q * q * w.row3_offsets2[0].z(), 0.0, 1e-14);
      EXPECT_NE(d1.z(), 0.0);
      EXPECT_NEAR(d2.z(), -d1.z() / (q * q * q), 1e-14);
    } else {
      EXPECT_EQ(d1.length(), 0.0);
      EXPECT_NEAR(w.row3_offsets2[0].z(), r * r * r * c1.z(), 1e-14);
    }
    EXPECT_EQ(w.level_done2, 4);
  }
}

TEST(KorDMTopoSrfEdgeRules, TorsionDegenerateSamplesAndUnhandledLevelsChangeNothing) {
  EdgeRecord e(3);
  e.levels(2, 2, 2);
  auto& w = e.w();
  w.lambda12[0] = w.lambda21[0] = w.lambda12[1] = w.lambda21[1] = w.lambda12[2] = w.lambda21[2] = 1.0;
  w.row1_offsets1[0] = 3.0 * kEdgeRuleX;  // along the edge tangent: no dual basis
  w.lambda12[1] = 0.0;                    // leading case below divides by it
  for (std::size_t i = 0; i < 3; ++i) w.row3_offsets2[i] = Kor3dVector(0, 0, 0.3);
  w.row3_offsets1[2] = Kor3dVector(0, 0, 0.1);
  KorAssertionRecorder reports;
  auto ctx = e.context(kEdgeRuleLead1);
  KorDMTopoSrfEdgeTorsionRule(e.record, ctx);
  EXPECT_EQ(reports.count_of(kEdgeRuleStem, kAtEdgeRuleDegenerate), 1u);
  EXPECT_EQ(w.row3_offsets2[0], Kor3dVector(0, 0, 0.3));
  EXPECT_EQ(w.row3_offsets2[1], Kor3dVector(0, 0, 0.3));
  EXPECT_EQ(w.torsion_a1[0], Kor3dVector());
  EXPECT_NEAR(w.row3_offsets2[2].z(), 0.1, 1e-15);
  // Level 3 with offsets at right angles: r = 0.
  e.levels(2, 2, 3);
  w.row1_offsets1[1] = kEdgeRuleZ;
  w.row1_offsets2[1] = kEdgeRuleY;
  KorDMTopoSrfEdgeTorsionRule(e.record, ctx);
  EXPECT_EQ(w.row3_offsets2[1], Kor3dVector(0, 0, 0.3));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(edge_rule_test_finite(w.row3_offsets2[i])) << i;

  for (int level : {0, 5}) {
    EdgeRecord f;
    f.levels(2, 2, level);
    f.w().row3_offsets2[0] = Kor3dVector(0.1, 0.2, 0.3);
    KorAssertionRecorder level_reports;
    auto level_ctx = f.context(kEdgeRuleLead1, true);
    KorDMTopoSrfEdgeTorsionRule(f.record, level_ctx);
    EXPECT_EQ(level_reports.count_of(kEdgeRuleStem, kAtEdgeRuleTorsionLevel), 1u) << level;
    EXPECT_EQ(level_reports.count_of(kEdgeRuleStem, kAtEdgeRuleNoEntity2), 0u) << level;
    EXPECT_EQ(f.w().row3_offsets2[0], Kor3dVector(0.1, 0.2, 0.3)) << level;
    EXPECT_EQ(f.w().level_done2, 0) << level;
  }
}

}  // namespace
