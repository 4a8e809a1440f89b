// The move function's run protocol: the record, the set-up operations and
// their entry states, init's choice of objects, the static replacement and
// the undo of the data block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgEntity.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMMoveKP.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMPickInfo.h"
#include "KorDMTopoAdjustInfo.h"
#include "MoveTestSupport.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

// Builds the record that most tests here start from, with influence radius 5.0 and move mode 0. A
// test that needs another mode, radius or selection kind changes the field in the returned record
// before it hands the record over, because the function keeps a copy. The two option arrays are
// passed empty on purpose of size: reading them back gives two entries each.
KorDMParam::Move move_record(bool use_objects, bool use_references, KorArray<bool> locks) {
  return KorDMParam::Move(1, 1, 0, std::move(locks), KorArray<bool>(), KorArray<int>(), false, 0.0, 0.0,
                          Kor3dDirection::z_dir(), Kor3dPoint(), Kor3dDirection::z_dir(), 5.0, use_objects,
                          use_references, false, false, 1);
}

// Three is the full number of locks. A record that holds fewer when it reaches
// set_general_parameter is reported, so tests that expect an empty recorder start from this list.
KorArray<bool> three_locks() {
  KorArray<bool> locks;
  for (int i = 0; i < 3; ++i) locks.append(false);
  return locks;
}

// A modifier whose objects to modify hold one spline curve and, when asked,
// whose references hold a second one.
struct MoveSession {
  // Both sets are attached to the modifier before the function is, under number 1 for the objects
  // and 2 for the references. Without a reference the second set is neither filled nor attached,
  // which is how a test gets a modifier with no references to move.
  explicit MoveSession(bool with_reference) : objects(&control, 1, 1), references(&control, 1, 2) {
    KorCgEntity* entity = move_spline_curve(7, [](double t) { return Kor3dPoint(10.0 * t, std::sin(t), 0.0); });
    curve = new KorDMObject(entity, nullptr);
    objects.add_object(curve, true, false);
    objects.attach_to_modifier(&modifier, 1);
    if (with_reference) {
      KorCgEntity* second = move_spline_curve(5, [](double t) { return Kor3dPoint(t, 2.0, 0.0); });
      reference = new KorDMObject(second, nullptr);
      references.add_object(reference, true, false);
      references.attach_to_modifier(&modifier, 2);
    }
    function.attach_modifier(&modifier);
  }
  // Declared first because both sets take its address in their constructors. Members are destroyed
  // in reverse order, so the function goes first and the modifier outlives the sets attached to
  // it; keep this order when adding members.
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects;
  KorDMObjectSet references;
  KorDMObject* curve = nullptr;
  // Stays null unless the session was made with a reference.
  KorDMObject* reference = nullptr;
  KorDMFuncMove function;
};

}  // namespace

// Breaks the build, not a test run, if the function ever becomes copyable.
static_assert(!std::is_copy_constructible_v<KorDMFuncMove> && !std::is_copy_assignable_v<KorDMFuncMove>);

// Checks the return value of init together with its two output flags, since a caller needs all
// three: whether there is something to move, whether a full re-initialisation is asked for, and
// whether the references were chosen.
TEST(KorDMFuncMove, InitChoosesTheObjectSetFromTheFlags) {
  struct Case {
    bool with_reference, use_objects, use_references;
    bool result, reinit, references;
  };
  // A static replacement moves whichever set is chosen; "nothing to move"
  // leaves reinit at its first value.
  const Case cases[] = {
      {true, true, false, true, false, false},   // references present but not moved: objects
      {true, false, false, false, true, false},  // neither flag: nothing to move
      {true, true, true, true, true, true},      // references with objects: full re-initialisation
      {true, false, true, true, false, true},    // references only
      {false, false, true, false, true, false},  // no references, objects not allowed
  };
  for (const Case& c : cases) {
    KorAssertionRecorder recorder;
    MoveSession session(c.with_reference);
    session.function.set_general_parameter(move_record(c.use_objects, c.use_references, three_locks()));
    // A null replacement is enough here, because the run stops after init and only the choice of
    // the set is compared. What it may report is not looked at in this test.
    session.function.set_move_static(session.curve, nullptr);
    // Both flags start false, so the cases that expect true show that init wrote them.
    bool reinit = false, references = false;
    EXPECT_EQ(session.function.init(reinit, references), c.result);
    EXPECT_EQ(reinit, c.reinit);
    EXPECT_EQ(references, c.references);
  }
  // This function has no modifier at all. The flags start at the opposite of what is expected, so
  // init must write both even when it returns false.
  KorDMFuncMove detached;
  bool reinit = false, references = true;
  EXPECT_FALSE(detached.init(reinit, references));
  EXPECT_TRUE(reinit);
  EXPECT_FALSE(references);
}

// Runs the full sequence twice on one function object: set-up, init, doit, exit. The second round
// uses a null replacement and must find the geometry of the first round still in place.
TEST(KorDMFuncMove, StaticReplacementTakesTheNewGeometryAndNullIsRefused) {
  KorAssertionRecorder recorder;
  MoveSession session(false);
  session.function.set_general_parameter(move_record(true, false, three_locks()));
  // A rising arc of radius 5, far from the session's nearly flat curve and built with 9 as its
  // first argument where the session's has 7, so a match after the move cannot come from the old
  // geometry.
  auto arc = [](double t) { return Kor3dPoint(5.0 * std::cos(t), 5.0 * std::sin(t), 1.0 + t); };
  // The test stays the owner and compares against this curve up to its end, so the function must
  // neither delete nor alter it.
  std::unique_ptr<KorCgSplineCurve> replacement(move_spline_curve(9, arc));
  session.function.set_move_static(session.curve, replacement.get());
  // Entry state 0 stands for a static replacement; it is set by the set-up call alone, before init
  // runs.
  EXPECT_EQ(session.function.entry_state(), 0);
  bool reinit = true, references = true;
  ASSERT_TRUE(session.function.init(reinit, references));
  ASSERT_TRUE(session.function.modified_infos());
  EXPECT_TRUE(session.function.modified_infos()->contains(session.curve));
  EXPECT_TRUE(session.function.doit(false));
  // exit succeeds once for a run. The second call finds no run to end and returns false.
  EXPECT_TRUE(session.function.exit());
  EXPECT_FALSE(session.function.exit());
  // Fetched after doit, so that the comparison reads the entity the object holds now.
  const KorCgCurve* moved = move_curve_of(session.curve);
  ASSERT_NE(moved, nullptr);
  for (int i = 0; i <= 20; ++i) {
    const double t = i / 20.0;
    EXPECT_LT(moved->position(t).distance(replacement->position(t)), 1e-12) << t;
  }
  EXPECT_TRUE(recorder.stems_and_lines().empty());

  // A null replacement leaves the geometry as it was, with a report.
  session.function.set_move_static(session.curve, nullptr);
  // The null replacement does not make init or doit fail; both still return true, and the report
  // is the only sign of it.
  ASSERT_TRUE(session.function.init(reinit, references));
  EXPECT_TRUE(session.function.doit(false));
  // The recorder was empty after the first round, so this exact list shows that the second round
  // gave one report and no other.
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmfuncmove", 1122}}));
  for (int i = 0; i <= 20; ++i) {
    const double t = i / 20.0;
    EXPECT_LT(move_curve_of(session.curve)->position(t).distance(replacement->position(t)), 1e-12) << t;
  }
  session.function.exit();
}

// Walks one function object through its set-up calls without resetting it in between, so each
// expected state also shows that the latest call overrides the earlier ones. The states seen are 2
// for a line, 3 for ratios and 4 for a target point; -1 means that nothing has been set up.
TEST(KorDMFuncMove, EntryStatesFollowTheSetUpOperations) {
  KorAssertionRecorder recorder;
  MoveSession session(false);
  KorDMFuncMove& f = session.function;
  f.set_general_parameter(move_record(true, false, three_locks()));
  // A target point outside a drag by line is ignored.
  f.set_move_dynamic_doit(Kor3dPoint(1.0, 2.0, 3.0));
  // The ignored call must leave the initial state alone; a state of 4 here would let a run start
  // with no pick line behind it.
  EXPECT_EQ(f.entry_state(), -1);
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmfuncmove", 971}}));
  // Runs straight down through the origin, which is the point the session's curve formula gives at
  // t = 0. The static move further below relies on this to pick the curve.
  const Kor3dLine line(Kor3dPoint(0.0, 0.0, 5.0), Kor3dVector(0.0, 0.0, -1.0));
  Kor3dCoordSys frame;
  // Starts a drag by line. From here on a target point is accepted, which was refused a few lines
  // earlier.
  f.set_move_dynamic_init(line, KorArray<double>(), Kor3dDirection::x_dir(), 0.5, &frame, 1, 1, session.curve, 1, 0.1,
                          KorDMFuncMove::EdgeInfos(), 3, 2);
  EXPECT_EQ(f.entry_state(), 2);
  EXPECT_DOUBLE_EQ(f.scale(), 0.5);
  ASSERT_NE(f.coord_sys(), nullptr);
  // The address must differ because the function keeps its own copy of the frame, so a caller may
  // pass one that lives only for the call.
  EXPECT_NE(f.coord_sys(), &frame);
  // A drag has no static target; a null pointer is how a caller tells the two kinds of move apart
  // here.
  EXPECT_EQ(f.static_target(), nullptr);
  f.set_move_dynamic_doit(Kor3dPoint(1.0, 2.0, 3.0));
  EXPECT_EQ(f.entry_state(), 4);
  EXPECT_EQ(f.target_point(), Kor3dPoint(1.0, 2.0, 3.0));
  KorArray<double> ratios;
  ratios.append(0.25);
  ratios.append(0.75);
  f.set_move_dynamic_doit(ratios);
  EXPECT_EQ(f.entry_state(), 3);
  EXPECT_EQ(f.ratio().size(), 2u);
  f.set_move_dynamic_doit(line);
  EXPECT_EQ(f.entry_state(), 2);
  // The set-up without arguments switches from the line state, 2, to the ratio state, 3, without a
  // new array being passed.
  f.set_move_dynamic_init();
  EXPECT_EQ(f.entry_state(), 3);
  // A static move by line selects the point of the given object under the line.
  bool reinit = false, references = false;
  // Passing null for the frame must also drop the copy kept from the drag above, so that an old
  // frame cannot act on this move.
  f.set_move_static(line, KorArray<double>(), nullptr, Kor3dPoint(), 1, 1, session.curve, 1, 0.1,
                    KorDMFuncMove::EdgeInfos(), 3, 2);
  EXPECT_EQ(f.coord_sys(), nullptr);
  EXPECT_TRUE(f.init(reinit, references));
  // Known only after init, since the pick along the line is made there and not in the set-up call.
  EXPECT_EQ(f.picked_object(), session.curve);
  ASSERT_NE(f.modified_infos(), nullptr);
  EXPECT_TRUE(f.modified_infos()->contains(session.curve));
  // Ends the run that init opened, although no doit took place in between.
  EXPECT_TRUE(f.exit());
}

// Guards the lifetime rule of the static set-up: what is passed by reference must be copied, as
// the caller may change or free it straight after the call.
TEST(KorDMFuncMove, StaticMoveKeepsCopiesOfTheTargetAndTheEdgeMap) {
  KorAssertionRecorder recorder;
  MoveSession session(false);
  const Kor3dLine line(Kor3dPoint(0.0, 0.0, 5.0), Kor3dVector(0.0, 0.0, -1.0));
  {
    // Target and edge map live on the heap inside this block. The target is overwritten after the
    // call and both are freed at the closing brace, so a kept pointer or reference would show -1
    // or read freed memory instead of 4, 5, 6.
    auto target = std::make_unique<Kor3dPoint>(4.0, 5.0, 6.0);
    auto edges = std::make_unique<KorDMFuncMove::EdgeInfos>();
    edges->enter(session.curve, 2);
    session.function.set_move_static(line, KorArray<double>(), nullptr, *target, 1, 1, session.curve, 1, 0.1, *edges, 3,
                                     2);
    *target = Kor3dPoint(-1.0, -1.0, -1.0);
  }
  EXPECT_EQ(session.function.entry_state(), 1);
  ASSERT_NE(session.function.static_target(), nullptr);
  EXPECT_EQ(*session.function.static_target(), Kor3dPoint(4.0, 5.0, 6.0));
  ASSERT_NE(session.function.edge_infos(), nullptr);
  ASSERT_EQ(session.function.edge_infos()->size(), 1u);
  // The value entered for the curve was 2, so the content of the map was copied and not just its
  // size.
  EXPECT_EQ(session.function.edge_infos()->begin()->second, 2);
}

// Sends a record in and reads it back into another one, to show which fields are copied, how short
// lists are completed and what is left alone.
TEST(KorDMFuncMove, RecordIsCopiedPaddedAndReadBack) {
  KorAssertionRecorder recorder;
  KorDMFuncMove f;
  KorArray<bool> short_locks;
  // One lock, set to true, can be told from the padding: one entry is given and the list read back
  // is true, false, false.
  short_locks.append(true);
  KorDMParam::Move record = move_record(true, true, three_locks());
  record.mode_flags = short_locks;  // the record's constructor pads; a changed record may be short
  f.set_general_parameter(record);
  // The short list is accepted and completed, yet reported once.
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmfuncmove", 481}}));
  // Starts with both flags false, the opposite of what was stored, so the true values below can
  // only come from the function.
  KorDMParam::Move back = move_record(false, false, three_locks());
  f.get_general_parameter(back);
  ASSERT_EQ(back.mode_flags.size(), 3u);
  EXPECT_TRUE(back.mode_flags[0]);
  EXPECT_FALSE(back.mode_flags[2]);
  // The option arrays were given empty, so the two entries read back here come from padding.
  ASSERT_EQ(back.option_flags.size(), 2u);
  ASSERT_EQ(back.option_values.size(), 2u);
  EXPECT_TRUE(back.use_objects);
  EXPECT_TRUE(back.use_references);
  EXPECT_DOUBLE_EQ(back.influence_radius, 5.0);
  // A record without locks is left as it is.
  KorDMParam::Move empty = move_record(false, false, KorArray<bool>());
  // The clear is needed because the record's constructor pads an empty list, and the case wants a
  // record with no locks at all. The stored flag is true, so use_objects staying false shows that
  // nothing was written.
  empty.mode_flags.clear();
  f.get_general_parameter(empty);
  EXPECT_FALSE(empty.use_objects);
  EXPECT_DOUBLE_EQ(empty.influence_radius, 5.0);
  // Any non-null value would do, and the test never reads through it. It is there so that the null
  // expected below must have been written by the call.
  KorDMObject* object = reinterpret_cast<KorDMObject*>(&f);
  Kor3dPoint point(7.0, 7.0, 7.0);
  // With nothing selected the call returns false and clears the object, but leaves the caller's
  // point untouched.
  EXPECT_FALSE(f.get_selection_info(object, point, nullptr, nullptr));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(point, Kor3dPoint(7.0, 7.0, 7.0));
}

// Deletes after a successful init and without exit, so the table of modified objects exists at
// that moment and has to be released by the deletion itself.
TEST(KorDMFuncMove, DeleteMakesTheFunctionInvalidAndReleasesTheTable) {
  KorAssertionRecorder recorder;
  MoveSession session(false);
  session.function.set_general_parameter(move_record(true, false, three_locks()));
  session.function.set_move_static(session.curve, nullptr);
  bool reinit = false, references = false;
  ASSERT_TRUE(session.function.init(reinit, references));
  EXPECT_TRUE(session.function.is_valid());
  // The function object itself lives on as a member of the session, which is why it can still be
  // asked for its state afterwards. Deleting only marks it invalid and drops what it holds.
  session.function.delete_object();
  EXPECT_FALSE(session.function.is_valid());
  EXPECT_EQ(session.function.modified_infos(), nullptr);
  EXPECT_TRUE(session.function.is_physically_deletable());
  // A repeated call must be harmless apart from a report. The check below asks only whether that
  // report is present, so other reports would not fail it.
  session.function.delete_object();
  EXPECT_TRUE(recorder.contains("kordmfuncmove", 371));
}

// For key point i of n and the picked range a..b, the base is i / a below the range and (n - 1 -
// i) / (n - 1 - b) above it, and the weight is the base to the power law - 1. Law 8 is different:
// it returns a whole-number distance from the range as an exponent, to be applied to the drag
// ratio later.
TEST(KorDMFuncMove, FalloffLawsGiveTheirWeightsAndExponents) {
  struct Case {
    int i, n, a, b, law;
    bool follow;
    double weight;
    int exponent;
  };
  const Case cases[] = {
      {2, 7, 4, 4, 3, true, 0.25, 0},        // halfway to the pick, squared
      {2, 7, 4, 4, 3, false, 0.0, 0},        // outside the range without falloff
      {4, 7, 4, 4, 3, false, 1.0, 0},        // the picked key point
      {1, 7, 3, 3, 3, true, 1.0 / 9.0, 0},   // (1/3)^2
      {5, 10, 2, 3, 2, true, 4.0 / 6.0, 0},  // above the range, linear: (9 - 5) / (9 - 3)
      {0, 7, 3, 3, 1, true, 1.0, 0},         // law 1: power 0, the whole curve moves
      {6, 9, 2, 3, 8, true, 1.0, 3},         // ratio law: three beyond the range
      {0, 9, 2, 3, 8, true, 0.0, 2},         // ratio law: the first key point stays
      {8, 9, 2, 3, 8, true, 0.0, 5},         // ratio law: the last key point stays
      {1, 7, 2, 2, 0, true, 2.0, 0},         // power -1: reciprocal of 1/2
  };
  for (const Case& c : cases) {
    const KorDMFuncMove::KPWeight w = KorDMFuncMove::falloff_weight(c.i, c.n, c.a, c.b, c.law, c.follow);
    // Weight and exponent are checked separately because the ratio is not known yet at this stage.
    // For i = 6 and b = 3 the pair is 1 and 3, which a ratio of 0.5 later turns into a share of
    // 0.125.
    EXPECT_NEAR(w.weight, c.weight, 1e-15) << c.i << " law " << c.law;
    EXPECT_EQ(w.exponent, c.exponent) << c.i << " law " << c.law;
  }
  // A negative power at key point 0 is not finite: 0, reported.
  KorAssertionRecorder recorder;
  // The base is 0 / 3 = 0 and the power is -1, so the plain formula would divide by zero and pass
  // an infinite weight on to the control points.
  EXPECT_EQ(KorDMFuncMove::falloff_weight(0, 7, 3, 3, 0, true).weight, 0.0);
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmfuncmove", 1202}}));
}

TEST(KorDMFuncMove, RadialLawsAndBorderWidening) {
  // Distance 2.0 over radius 5.0, as passed to radial_weight below. The laws depend on this
  // quotient, and the expected values are 1, 0.6, 0.84, 0.648, 0.7056 and 0.68256.
  const double u = 0.4;
  const double expected[] = {1.0,
                             1.0 - u,
                             1.0 - u * u,
                             1.0 - 3 * u * u + 2 * u * u * u,
                             1.0 - 2 * u * u + std::pow(u, 4),
                             1.0 - 10 * std::pow(u, 3) + 15 * std::pow(u, 4) - 6 * std::pow(u, 5)};
  // Laws count from 1 and the table from 0, hence the law - 1.
  for (int law = 1; law <= 6; ++law) {
    EXPECT_NEAR(KorDMFuncMove::radial_weight(2.0, 5.0, law), expected[law - 1], 1e-15) << law;
    // At the radius: 0 for every law but the constant one; beyond it 0.
    EXPECT_NEAR(KorDMFuncMove::radial_weight(5.0, 5.0, law), law == 1 ? 1.0 : 0.0, 1e-15) << law;
    // Even the constant law ends at the radius: law 1 gives 1 at 5.0 but 0 at 5.5.
    EXPECT_EQ(KorDMFuncMove::radial_weight(5.5, 5.0, law), 0.0) << law;
    // A comparison with a NaN is false, so a plain test for "beyond the radius" would let it
    // through; the result has to be 0 all the same.
    EXPECT_EQ(KorDMFuncMove::radial_weight(std::nan(""), 5.0, law), 0.0) << law;
  }
  // Start match level 3, other end 0, seven key points: the range 0..0 grows to 0..2.
  int a = 0, b = 0;
  // Both ends of the range are changed in place. The key points next to a matched end have to move
  // together with it, otherwise the match would be lost.
  KorDMFuncMove::widen_range(a, b, 7, KorDMFuncMove::curve_band(3, 0, 7));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 2);
  // The ratio law on the widened range: all of it moves fully, the border key
  // point 0 too (outside a range it would stay); key point 3 takes one ratio.
  const int ratio_exponents[] = {0, 0, 0, 1};
  for (int i = 0; i <= 3; ++i) {
    const KorDMFuncMove::KPWeight w = KorDMFuncMove::falloff_weight(i, 7, a, b, 8, false);
    EXPECT_EQ(w.weight, 1.0) << i;
    EXPECT_EQ(w.exponent, ratio_exponents[i]) << i;
  }
  // The range now sits at the last of seven key points. The band from level 2 widens it inwards to
  // 5..6, although that level was given for the start.
  a = b = 6;
  KorDMFuncMove::widen_range(a, b, 7, KorDMFuncMove::curve_band(2, 0, 7));
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  a = b = 3;
  // The band is passed directly here. Two key points at either end are 0..1 and 5..6, and 3..3
  // touches neither.
  KorDMFuncMove::widen_range(a, b, 7, 2);  // inside: unchanged
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 3);
  // Without a match level at either end there is no band to widen by.
  EXPECT_EQ(KorDMFuncMove::curve_band(0, 0, 7), 0);
}

// Runs the builder and then the key-point move, and compares the control points themselves. This
// ties the weights of falloff_weight to what modify really does with them.
TEST(KorDMFuncMove, CurveKeyPointPickMovesControlPointsByTheLaw) {
  struct Case {
    int picked, law;
    bool follow;
    double share[7];
  };
  const Case cases[] = {
      // Power law 3 with falloff: (i / 3)^2 below and ((6 - i) / 3)^2 above.
      {3, 3, true, {0.0, 1.0 / 9.0, 4.0 / 9.0, 1.0, 4.0 / 9.0, 1.0 / 9.0, 0.0}},
      // Ratio law with decay 0.5: key point 0 and the last stay, 4 is three
      // beyond the range and takes 1/8.
      {1, 8, false, {0.0, 1.0, 0.5, 0.25, 0.125, 0.0625, 0.0}},
  };
  for (const Case& c : cases) {
    KorAssertionRecorder recorder;
    MoveObjects objects;
    KorDMObject* curve =
        objects.add(move_spline_curve(7, [](double t) { return Kor3dPoint(6.0 * t, std::cos(t), 0.5 * t * t); }));
    const auto* spline = dynamic_cast<const KorCgSplineCurve*>(curve->get_working_entity());
    ASSERT_NE(spline, nullptr);
    std::vector<Kor3dPoint> before;
    // Copied by value, because the control points are about to change.
    for (std::size_t i = 0; i < 7; ++i) before.push_back(spline->control_point(i));
    KorDMFuncMove f;
    // Falloff flags and laws come as arrays of two. A curve test fills both entries alike, so the
    // result does not depend on which one the builder reads.
    f.set_pick_class(1, KorArray<bool>(2, c.follow), KorArray<int>(2, c.law));
    // Lives on the stack and is only lent to the list, so the builder must not delete it.
    KorDMCurveKP picked(c.picked);
    KorArray<KorDMKP*> kps;
    kps.append(&picked);
    KorDMPar* par = new KorDMCurvePar(0.5);
    KorDMMoveKP move(curve, par);
    f.add_modified_curve_kps_kp(curve, false, kps, &move, 1.0);
    // One modification for each control point, also for those whose share is 0.
    ASSERT_EQ(move.get_mods().size(), 7u);
    const Kor3dVector d(1.0, -2.0, 0.5);
    // The ratio 0.5 is raised to each stored exponent. With key point 1 picked, key points 2 to 5
    // get 0.5, 0.25, 0.125 and 0.0625. The falloff flag is false in that case, so the ratio law
    // falls off without it.
    move.modify(d, 0.0, KorArray<double>(2, 0.5), nullptr, nullptr);
    const auto* moved = dynamic_cast<const KorCgSplineCurve*>(curve->get_working_entity());
    for (std::size_t i = 0; i < 7; ++i)
      EXPECT_LT(moved->control_point(i).distance(before[i] + c.share[i] * d), 1e-12) << c.law << " " << i;
    EXPECT_TRUE(recorder.stems_and_lines().empty());
  }
}

// A picked point lies between key points, so no single control point can be compared with a known
// share. The test samples the curve and checks properties that hold for any point on it.
TEST(KorDMFuncMove, CurvePointPickFollowsTheLawOfTheBasis) {
  KorAssertionRecorder recorder;
  const Kor3dVector d(0.5, 1.0, -2.0);
  for (int law : {1, 4}) {
    MoveObjects objects;
    KorDMObject* curve = objects.add(move_spline_curve(9, [](double t) { return Kor3dPoint(8.0 * t, t * t, 0.0); }));
    std::vector<Kor3dPoint> before;
    for (int k = 0; k <= 40; ++k) before.push_back(move_curve_of(curve)->position(k / 40.0));
    KorDMFuncMove f;
    f.set_pick_class(1, KorArray<bool>(2, true), KorArray<int>(2, law));
    KorDMPar* par = new KorDMCurvePar(0.3);
    KorDMMoveKP move(curve, par);
    f.add_modified_curve_kps_pt(curve, new KorDMCurvePar(0.3), &move, true);
    ASSERT_EQ(move.get_mods().size(), 9u) << law;
    move.modify(d, 0.0, KorArray<double>(2, 1.0), nullptr, nullptr);
    double largest = 0.0;
    for (int k = 0; k <= 40; ++k) {
      const Kor3dVector shift = move_curve_of(curve)->position(k / 40.0) - before[static_cast<std::size_t>(k)];
      // Projects the shift on the drag: a point that moved by the whole of d gives 1, one that
      // stayed gives 0.
      const double share = shift.dot(d) / d.dot(d);
      // Every point moves along the drag by a share within [0, 1]; law 1 moves the curve rigidly.
      EXPECT_LT((shift - share * d).length(), 1e-12) << law << " " << k;
      // Spline basis functions are non-negative and add up to 1, so control-point weights within 0
      // and 1 keep the share of each curve point there too. The margin only covers rounding.
      EXPECT_GE(share, -1e-12);
      EXPECT_LE(share, 1.0 + 1e-12);
      if (law == 1) {
        EXPECT_NEAR(share, 1.0, 1e-12) << k;
      }
      largest = std::max(largest, share);
    }
    if (law == 4) {
      // Keeps the test from passing with weights that are all close to 0, which the bounds above
      // would accept.
      EXPECT_GT(largest, 0.5);
    }
  }
  // Modes 4 to 6 use their own strategies: nothing is added.
  MoveObjects objects;
  KorDMObject* curve = objects.add(move_spline_curve(5, [](double t) { return Kor3dPoint(t, 0.0, 0.0); }));
  for (int mode : {4, 5, 6}) {
    KorDMFuncMove f;
    KorDMParam::Move record = move_record(true, false, three_locks());
    // Changed before the record is handed over, since the function works on its own copy.
    record.move_mode = mode;
    f.set_general_parameter(record);
    KorDMPar* par = nullptr;
    KorDMMoveKP move(curve, par);
    f.add_modified_curve_kps_pt(curve, new KorDMCurvePar(0.5), &move, true);
    EXPECT_TRUE(move.get_mods().empty()) << mode;
  }
  EXPECT_TRUE(recorder.stems_and_lines().empty());
}

// Each control point must take the share in u times the share in v. The two cases cover a picked
// cell with falloff and a single key point without it.
TEST(KorDMFuncMove, SurfaceKeyPointPickMovesTheNetByTheProductOfTheLaws) {
  // Power-law share of index k of n = 8 for the range [a, b], squared (law 3).
  auto share = [](int k, int a, int b, bool follow) {
    if (k >= a && k <= b) return 1.0;
    if (!follow) return 0.0;
    // Follows the same base as the curve law, with 7 as the last index of eight. It is written out
    // anew here so that the expected values do not come from the code under test.
    const double base = k < a ? static_cast<double>(k) / a : (7.0 - k) / (7.0 - b);
    return base * base;
  };
  struct Case {
    int kp_class, i, j;
    bool follow;
  };
  for (const Case c : {Case{3, 3, 4, true}, Case{1, 2, 5, false}}) {
    KorAssertionRecorder recorder;
    MoveObjects objects;
    KorDMObject* object = objects.add(
        move_spline_surface(8, 8, [](double u, double v) { return Kor3dPoint(7.0 * u, 7.0 * v, std::sin(u + v)); }));
    const auto* surface = dynamic_cast<const KorCgSplineSurface*>(object->get_working_entity());
    ASSERT_NE(surface, nullptr);
    std::vector<Kor3dPoint> before;
    // With i running fastest, control point (i, j) is found at i + 8 * j further below.
    for (std::size_t j = 0; j < 8; ++j)
      for (std::size_t i = 0; i < 8; ++i) before.push_back(surface->control_point(i, j));
    KorDMFuncMove f;
    f.set_pick_class(c.kp_class, KorArray<bool>(2, c.follow), KorArray<int>(2, 3));
    KorDMSurfaceKP picked(c.i, c.j);
    KorArray<KorDMKP*> kps;
    kps.append(&picked);
    KorDMPar* par = nullptr;
    KorDMMoveKP move(object, par);
    f.add_modified_surface_kps_kp(object, false, kps, &move, 1.0);
    ASSERT_EQ(move.get_mods().size(), 64u);
    const Kor3dVector d(0.0, 0.0, 3.0);
    move.modify(d, 0.0, KorArray<double>(2, 1.0), nullptr, nullptr);
    // Class 3 picks a cell, so the range reaches one index further in both directions; class 1
    // keeps it at the single key point.
    const int cell = c.kp_class == 3 ? 1 : 0;
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i) {
        // With the cell at (3, 4) picked, control point (1, 6) takes (1/3)^2 in u and, with range
        // 4..5, (1/2)^2 in v. The product is 1/36, so it rises by 3/36.
        const double w = share(i, c.i, c.i + cell, c.follow) * share(j, c.j, c.j + cell, c.follow);
        EXPECT_LT(surface->control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j))
                      .distance(before[static_cast<std::size_t>(i + 8 * j)] + w * d),
                  1e-12)
            << c.kp_class << " " << i << " " << j;
      }
    EXPECT_TRUE(recorder.stems_and_lines().empty());
  }
}

// Polygon points have no basis to follow, so the weight depends on the distance in space from the
// picked point to each polygon point.
TEST(KorDMFuncMove, PolygonPointPickMovesPointsByTheRadialLaw) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorArray<Kor3dPoint> points;
  for (int i = 0; i <= 10; ++i) points.append(Kor3dPoint(i, 0.0, 0.0));
  KorDMObject* object = objects.add(new KorCgPolygon(points));
  KorDMFuncMove f;
  KorDMParam::Move record = move_record(true, false, three_locks());
  // Replaces the default radius of 5.0, so that some points at both ends fall outside and have to
  // stay.
  record.influence_radius = 3.0;
  f.set_general_parameter(record);
  f.set_pick_class(1, KorArray<bool>(2, false), KorArray<int>(2, 2));
  const double half = 0.5;
  KorDMPar* par = nullptr;
  KorDMMoveKP move(object, par);
  // Segment 4 at parameter one half lies between x = 4 and x = 5, which puts the pick at x = 4.5.
  f.add_modified_polygon_kps_pt(object, new KorDMPolygonPar(4, &half), &move, true);
  ASSERT_EQ(move.get_mods().size(), 11u);
  const Kor3dVector d(0.0, 2.0, 0.0);
  move.modify(d, 0.0, KorArray<double>(2, 1.0), nullptr, nullptr);
  const auto* moved = dynamic_cast<const KorCgPolygon*>(object->get_working_entity());
  ASSERT_NE(moved, nullptr);
  for (std::size_t i = 0; i <= 10; ++i) {
    // Linear law about x = 4.5 within radius 3.
    const double w = std::max(0.0, 1.0 - std::abs(static_cast<double>(i) - 4.5) / 3.0);
    EXPECT_LT(moved->get_point(i).distance(points[i] + w * d), 1e-12) << i;
  }
  EXPECT_TRUE(recorder.stems_and_lines().empty());
}

// Each cache step stores the drag values as they stood when it was closed; going to a step number
// must bring back the ratios and the line together.
TEST(KorDMFuncMove, UndoAndRedoRestoreTheDragValues) {
  KorAssertionRecorder recorder;
  KorCMCache cache;
  KorDMFuncMove f;
  ASSERT_TRUE(cache.open_step(1));
  f.set_move_dynamic_doit(KorArray<double>(2, 0.25));
  f.set_move_dynamic_doit(Kor3dLine(Kor3dPoint(1.0, 0.0, 0.0), Kor3dVector(0.0, 0.0, 1.0)));
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  // Three ratios instead of two, so that undo has to restore the length of the array as well as
  // its values.
  f.set_move_dynamic_doit(KorArray<double>(3, 0.75));
  f.set_move_dynamic_doit(Kor3dLine(Kor3dPoint(2.0, 0.0, 0.0), Kor3dVector(0.0, 1.0, 0.0)));
  ASSERT_TRUE(cache.close_step());
  EXPECT_EQ(f.ratio().size(), 3u);
  ASSERT_TRUE(cache.undo_redo(1));
  ASSERT_EQ(f.ratio().size(), 2u);
  EXPECT_EQ(f.ratio()[0], 0.25);
  // Compares lines by projecting a point on them. On the line through (1, 0, 0) along z the point
  // (5, 5, 5) lands at (1, 0, 5); the line of step 2 gives (2, 5, 0).
  EXPECT_EQ(f.pick_line().image(Kor3dPoint(5.0, 5.0, 5.0)), Kor3dPoint(1.0, 0.0, 5.0));
  ASSERT_TRUE(cache.undo_redo(2));
  ASSERT_EQ(f.ratio().size(), 3u);
  EXPECT_EQ(f.ratio()[2], 0.75);
  EXPECT_EQ(f.pick_line().image(Kor3dPoint(5.0, 5.0, 5.0)), Kor3dPoint(2.0, 5.0, 0.0));
  EXPECT_TRUE(recorder.stems_and_lines().empty());
}

// Runs two complete drags on one function object, each from set-up to exit, to show that nothing
// of the first run's face record is left in the second.
TEST(KorDMFuncMove, EachInitOnAFaceEdgeMakesTheFaceRecordAfresh) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  KorDMObjectSet objects(&control, 1, 1);
  KorCgEntity* entity = KorBrTest_make_bicubic_face();
  auto* face = new KorDMObject(entity, nullptr);
  face->set_modeling_mode(2);  // modelled through its edges
  ASSERT_TRUE(objects.add_object(face, true, false));
  objects.attach_to_modifier(&modifier, 1);
  // The edge used below is the first entry of this list, so an empty one has to stop the test.
  ASSERT_FALSE(face->get_half_edges().empty());
  KorDMObject* edge = face->get_half_edges()[0];
  const auto* edge_curve = KorBrSurfaceCurve::cast(edge->get_working_entity());
  ASSERT_NE(edge_curve, nullptr);
  KorDMFuncMove function;
  function.attach_modifier(&modifier);
  KorDMParam::Move record = move_record(true, false, three_locks());
  record.selection_kind = 1;  // point picks
  function.set_general_parameter(record);
  // Two drags, each picking the edge at another place: each init lists the
  // edge in a record of its face of its own, not in the one before.
  for (const double at : {0.3, 0.6}) {
    SCOPED_TRACE(at);
    // Turns the fraction into a parameter of the edge curve, whose range need not be 0 to 1.
    const double t = edge_curve->start_param() + at * (edge_curve->end_param() - edge_curve->start_param());
    // Read again in each round, because the first drag has changed the geometry and the pick line
    // has to go through the edge where it is now.
    const Kor3dPoint on = KorBrSurfaceCurve::cast(edge->get_working_entity())->position(t);
    // The line starts 10 above the edge point and runs straight down through it. The face is given
    // as the object to search, and the pick must still end on its edge.
    function.set_move_dynamic_init(Kor3dLine(on + Kor3dVector(0, 0, 10), Kor3dVector(0, 0, -1)),
                                   KorArray<double>(2, 0.5), Kor3dDirection::y_dir(), 1.0, nullptr, 0, 1, face, 1, 0.01,
                                   KorDMFuncMove::EdgeInfos(), 3, 2);
    bool reinit = false, references = false;
    ASSERT_TRUE(function.init(reinit, references));
    ASSERT_NE(function.pick_ref(), nullptr);
    EXPECT_EQ(function.pick_ref()->get_object(), edge);
    const KorDMTopoAdjustInfo* info = function.face_adjust_info(face);
    ASSERT_NE(info, nullptr);
    // Exactly one entry: 0 would mean that the edge was not listed, and 2 that the second init had
    // added to the record of the first.
    EXPECT_EQ(std::count(info->modified_objects.begin(), info->modified_objects.end(), edge), 1);
    EXPECT_NE(function.face_fast_ops(face), nullptr);
    // The same vertical line moved by 0.05 in y, so the pull follows the y direction passed at
    // set-up.
    function.set_move_dynamic_doit(Kor3dLine(on + Kor3dVector(0.0, 0.05, 10.0), Kor3dVector(0, 0, -1)));
    EXPECT_TRUE(function.doit(false));
    // Moving an edge changes the curves and the surface that meet in it, so the face as a whole is
    // checked after the step.
    EXPECT_TRUE(KorBrFace::cast(face->get_working_entity())->check_validity().ok());
    // Closes this drag before the next round sets up and starts another one on the same function.
    EXPECT_TRUE(function.exit());
  }
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}
