// The level rules of the surface edge step: the tangent rule, the coupling
// coefficients between the two sides' row-1 offsets, the curvature rule and
// the torsion rule. Each works in place on the work data of one edge's
// continuity record; the edge step decides beforehand which side leads each
// order and whether side 2 has an entity, and refits the rows in between.
//
// Degenerate divisions (a zero or non-finite coupling coefficient, r or
// dual-basis denominator, a zero row-1 offset or one parallel to the edge
// tangent) leave that sample's data of that order as it was; the first such
// sample of an edge is reported once (kordmtoposrf 7983). No rule writes a
// non-finite value into the record.
#pragma once

#include "BLXbasicsExport.h"
#include "KorDMSrfCont.h"
#include "KorDMTopoCont.h"

// What the edge step decides before it runs the rules of one edge; the rules
// read it and set `degenerate_reported`.
struct BLX_BASICS_API KorDMSrfEdgeRuleContext {
  // The leading side of each order (0 position .. 3 torsion): 0 none, 1 side 1, 2 side 2.
  int lead[4] = {0, 0, 0, 0};
  // Whether the side-2 condition of each order holds (also where side 1 leads
  // because both conditions hold); the curvature rule takes its normal from it.
  bool side2_condition[4] = {false, false, false, false};
  // Side 2 has no entity: every rule of a level of 2 or more reports it
  // (kordmtoposrf 7980) and still runs on the stored arrays.
  bool entity2_missing = false;
  // Set by the rules on the first degenerate sample of the edge, so that the
  // edge is reported once whichever rule meets it first. Reset per edge.
  bool degenerate_reported = false;
};

// The context of one edge from its levels and fixed flags and the `lead` of the
// pass slot's mod_info entry (2: side 1 leads, 3: side 2 leads, anything else
// names no side). Side 1 leads order k when lead is 2 or only fixed1[k] is set;
// side 2 when lead is 3 or only fixed2[k] is set, unless side 1 already leads.
BLX_BASICS_API KorDMSrfEdgeRuleContext KorDMTopoSrfEdgeContext(const KorDMContInfo& info, int lead,
                                                               bool entity2_missing);

// Tangent rule (by cont_info.tan_info). Reads the samples' cos_angle and
// sin_angle and the work data's normals, tangents and row-1 offsets; writes
// row1_offsets1/2, normals1/2 and level_done1/2. Level 1 raises level_done of
// the sides whose tangent flag is fixed to 2; levels 2-4 turn the follower's
// (or both) normals to the required angle and rotate the row-1 offsets with
// them; 5 and 6 make the row-1 offsets collinear, lengths kept. Any other
// level is reported (7981) and changes nothing.
BLX_BASICS_API void KorDMTopoSrfEdgeTangentRule(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context);

// Coupling coefficients, only when cur_info > 1 or tor_info > 1 (otherwise the
// arrays keep their content). Reads row1_offsets, tangents and normals of both
// sides; writes lambda12, mu12, lambda21, mu21 (resized to the sample count).
// A degenerate sample keeps its previous entries (0 for new ones).
BLX_BASICS_API void KorDMTopoSrfEdgeCoupling(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context);

// Curvature rule (by cont_info.cur_info). Reads row1_offsets, normals,
// row1_tangent_diffs and the coupling coefficients; writes row2_offsets1/2
// and level_done1/2 (3). Level 4 changes nothing and is not reported; levels
// other than 1-4 are reported (7982) and change nothing.
BLX_BASICS_API void KorDMTopoSrfEdgeCurvatureRule(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context);

// Torsion rule (by cont_info.tor_info). Reads rows 1-3, normals, tangents,
// second_derivs, row1_tangent_diffs, row1_second_diffs, row2_tangent_diffs and
// the coupling coefficients; writes row3_offsets1/2 (normal components only),
// torsion_a1/a2/b1/b2 (the dual bases) and level_done1/2 (4). Levels other
// than 1-4 are reported (7984) and change nothing.
BLX_BASICS_API void KorDMTopoSrfEdgeTorsionRule(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context);
