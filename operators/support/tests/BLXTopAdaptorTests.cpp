// Tests of the operator adaptor: conversion of bodies into containers of the
// model (copies, plane map modes, names, failures), the result body, and the
// lifecycle of the model (clear_model, destruction without leaks: the test
// preset runs LeakSanitizer).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "BLXBodyFixtures.h"
#include "BLXCellRestructuringParameters.h"
#include "BLXKorBody.h"
#include "BLXOperatorSupportTestSupport.h"
#include "BLXTopAdaptor.h"
#include "DRXAllocation.h"
#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtSourceObject.h"

using BLXOperatorSupportTest::ProbeSurfaceOffset;

namespace {

// Original and copy are evaluated at this same parameter pair, so their positions can be compared
// directly with EXPECT_EQ.
const KorUVPar kProbe(0.25, 0.6);

// Members are destroyed in reverse order: the adaptor and its model go first, while the operator
// and the factory are still held here. Keep the adaptor declared last.
struct Adaptor : ::testing::Test {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  DRX_var<ProbeSurfaceOffset> op = DRXAdopt(new ProbeSurfaceOffset);
  BLXTopAdaptor adaptor;

  // The operator receives its factory before the adaptor receives the operator. get_result_body
  // needs both links; ResultBodyNeedsAnOperatorWithAFactory breaks each of them in turn.
  Adaptor() {
    op->SetFactory(factory);
    adaptor.set_operator(op);
  }
  // Runs even when a fatal ASSERT leaves a test early, so an allocation failure armed in one test
  // cannot reach the next.
  ~Adaptor() override { DRXClearAllocationFailure(); }

  // A shell of one face, as operators expect their surface bodies.
  BLXBody_var ShellBody(KorBrFace* face) {
    // The check is an EXPECT because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one. A null body is therefore still returned to the test.
    BLXBody_var body = BLXBodyFixtures::ShellBody(factory, face);
    EXPECT_NE(body.get(), nullptr);
    return body;
  }
};

TEST_F(Adaptor, HandsOutCopiesThatLeaveTheBodyAlone) {
  BLXBody_var body = ShellBody(KorBrTest_make_bicubic_face());
  const KorBtContainer* held = BLXGetBodyContainer(body);
  const KorBrShell* original = KorBrShell::cast(held->member(0));
  // The position is stored by value before anything is converted, so it stays a fixed reference
  // when the copy is moved later on.
  const Kor3dPoint before = original->face(0)->position(kProbe);

  KorBtContainer* container = nullptr;
  // The third argument is the plane map mode, where 0 keeps the members as held. The fourth is an
  // optional name, and null gives none.
  ASSERT_TRUE(adaptor.get_container(body, container, 0, nullptr).ok());
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->size(), 1u);
  KorBrShell* copy = KorBrShell::cast(container->member(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, original);
  ASSERT_EQ(copy->n_faces(), 1u);
  EXPECT_EQ(copy->face(0)->position(kProbe), before);

  // Whatever an operator does to the copy, the body keeps its geometry.
  ASSERT_TRUE(copy->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 5))).ok());
  // The copy was moved by 5 in z. If copy and body shared geometry, the move would show here at
  // the same parameter.
  EXPECT_EQ(original->face(0)->position(kProbe), before);
  // Conversion makes no dependency record.
  EXPECT_EQ(adaptor.dependency_recorder()->n_records(), 0u);
  // A successful conversion registers its container with the model; the refused conversions
  // further down must leave this count at 0.
  EXPECT_EQ(adaptor.n_input_containers(), 1);
}

// Two bodies that share an edge are converted separately. The copies are different objects, so
// only the source object attached to each copy can show that they stand for the same edge.
TEST_F(Adaptor, CopiesOfOneBodyEntityNameItAsTheirSource) {
  BLXBody_var shellBody = ShellBody(KorBrTest_make_bicubic_face());
  const KorBrFace* face = BLXGetBodyFirstFace(shellBody);
  // A second body holding one edge of the first body's face.
  KorCgEntity* edge = face->boundary(0)->loop1()->diredge(1)->edge();
  BLXBody_var edgeBody;
  ASSERT_EQ(BLXCreateBodyFromEntity(factory, edge, edgeBody), S_OK);

  KorBtContainer* shells = nullptr;
  KorBtContainer* edges = nullptr;
  ASSERT_TRUE(adaptor.get_container(shellBody, shells, 0, nullptr).ok());
  ASSERT_TRUE(adaptor.get_container(edgeBody, edges, 0, nullptr).ok());
  const KorBrFace* copiedFace = KorBrShell::cast(shells->member(0))->face(0);
  const KorBrEdge* copiedEdge = copiedFace->boundary(0)->loop1()->diredge(1)->edge();
  // The edge inside the copied shell and the edge in the second container are two objects, so
  // comparing pointers cannot relate them.
  EXPECT_NE(static_cast<const KorCgEntity*>(copiedEdge), edges->member(0));
  EXPECT_EQ(get_zpk_source_object_from_object(copiedFace), face);
  EXPECT_EQ(get_zpk_source_object_from_object(copiedEdge), face->boundary(0)->loop1()->diredge(1)->edge());
  // Together with the check above this ties the second body's edge copy to the edge of the
  // original face: equal sources mean the same original entity.
  EXPECT_EQ(get_zpk_source_object_from_object(edges->member(0)), get_zpk_source_object_from_object(copiedEdge));
}

// Containers are new for each call, while the copied entities are shared by all conversions of one
// body until clear_model. A change made through one container is therefore visible through the
// other.
TEST_F(Adaptor, EachConversionIsANewContainerHoldingTheModelsCopies) {
  BLXBody_var body = ShellBody(KorBrTest_make_planar_square());
  BLXBody_var other = ShellBody(KorBrTest_make_planar_square());
  KorBtContainer* first = nullptr;
  KorBtContainer* second = nullptr;
  KorBtContainer* third = nullptr;
  ASSERT_TRUE(adaptor.get_container(body, first).ok());
  ASSERT_TRUE(adaptor.get_container(body, second).ok());
  ASSERT_TRUE(adaptor.get_container(other, third).ok());
  EXPECT_NE(first, second);
  // The same body converted twice in one model: the same copied entities.
  EXPECT_EQ(first->member(0), second->member(0));
  // Both squares have the same shape, yet they are separate bodies. Copies are reused by body
  // identity and not by equal geometry.
  EXPECT_NE(first->member(0), third->member(0));
  EXPECT_NE(first->member(0), BLXGetBodyContainer(body)->member(0));
  EXPECT_EQ(adaptor.n_input_containers(), 3);
  // A new model copies anew.
  adaptor.clear_model();
  // The old containers are gone after clear_model, so the test looks only at size and count.
  // Comparing the new copy's address with an old one would prove nothing, since freed memory can
  // be handed out again.
  KorBtContainer* again = nullptr;
  ASSERT_TRUE(adaptor.get_container(body, again).ok());
  EXPECT_EQ(again->size(), 1u);
  EXPECT_EQ(adaptor.n_input_containers(), 1);
}

TEST_F(Adaptor, GivesTheNameToEveryBRepEntityHandedOut) {
  BLXBody_var body = ShellBody(KorBrTest_make_bicubic_face());
  const KorString name("Surface.1");
  KorBtContainer* container = nullptr;
  ASSERT_TRUE(adaptor.get_container(body, container, 0, &name).ok());
  const KorBrEntity* shell = KorBrEntity::cast(container->member(0));
  ASSERT_NE(shell->name(), nullptr);
  EXPECT_EQ(*shell->name(), name);
  // The body's own entities stay unnamed.
  EXPECT_EQ(KorBrEntity::cast(BLXGetBodyContainer(body)->member(0))->name(), nullptr);
  // An empty name names nothing.
  const KorString empty;
  // The same body was converted under a name a moment ago in this model, so this also checks that
  // the earlier name does not linger on what is handed out now.
  ASSERT_TRUE(adaptor.get_container(body, container, 0, &empty).ok());
  EXPECT_EQ(KorBrEntity::cast(container->member(0))->name(), nullptr);
}

// Bodies and modes that cannot be converted.
struct RefusedCase {
  const char* name;
  // A function and not a ready body: the table is built when the tests are registered, before a
  // fixture and its factory exist. The test calls it with its own fixture.
  std::function<BLXBody_var(Adaptor&)> body;
  int mode;
};
// gtest finds this overload by argument-dependent lookup and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}
// WithParamInterface only adds the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one that Adaptor already has.
class AdaptorRefuses : public Adaptor, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(AdaptorRefuses, WithAFailedResultAndNoContainer) {
  BLXBody_var body = GetParam().body(*this);
  KorBtContainer* container = reinterpret_cast<KorBtContainer*>(this);  // must be cleared
  const KorResult result = adaptor.get_container(body, container, GetParam().mode, nullptr);
  EXPECT_TRUE(result.failed());
  // A refusal has to explain itself: a failed result with an empty message does not pass.
  EXPECT_FALSE(result.message().is_empty());
  EXPECT_EQ(container, nullptr);
  // A refused conversion must not leave a half-made container registered in the model.
  EXPECT_EQ(adaptor.n_input_containers(), 0);
}

// The accepted modes are 0 and 1, so 2 and -1 test the values just outside on both sides. The last
// argument turns the case name into the test name suffix, for which gtest accepts only letters,
// digits and underscores, and which must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, AdaptorRefuses,
    ::testing::Values(RefusedCase{"NullBody", [](Adaptor&) { return BLXBody_var(); }, 0},
                      RefusedCase{"BodyWithoutKernelContent", [](Adaptor& f) { return f.factory->CreateBody(); }, 0},
                      RefusedCase{"DisposedBody",
                                  [](Adaptor& f) {
                                    BLXBody_var body = f.ShellBody(KorBrTest_make_planar_square());
                                    // The second reference keeps the object alive through
                                    // DestroyBLXBody, so the adaptor is given a non-null handle to
                                    // a disposed body. Without it this case could end up the same
                                    // as NullBody.
                                    BLXBody_var kept = body;
                                    DestroyBLXBody(f.factory, body);
                                    return kept;
                                  },
                                  0},
                      RefusedCase{"PlaneMapMode2",
                                  [](Adaptor& f) { return f.ShellBody(KorBrTest_make_planar_square()); }, 2},
                      RefusedCase{"PlaneMapModeNegative",
                                  [](Adaptor& f) { return f.ShellBody(KorBrTest_make_planar_square()); }, -1}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The normal is the cross product of the two axes, normalized so that their lengths do not matter.
// An entity that is not a plane gives a default vector, so the callers need no null check before
// comparing.
Kor3dVector PlaneNormal(const KorCgEntity* entity) {
  const KorCgPlane* plane = dynamic_cast<const KorCgPlane*>(entity);
  return plane ? (plane->u_axis() * plane->v_axis()).normalized() : Kor3dVector();
}

TEST_F(Adaptor, PlaneMapMode1HandsPlanarFacesOutAsTheirPlanes) {
  // The sizes 2 and 3 and the opposite orientation tell the two planar members apart, so a mix-up
  // of their order would show in the checks below.
  KorBrFace* reversed = KorBrTest_make_planar_square(3.0);
  ASSERT_TRUE(reversed->set_orientation(1).ok());
  KorBtContainer* mixed = new KorBtContainer;
  KorBrShell* shell = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(KorBrTest_make_planar_square(2.0), shell).ok());
  mixed->add_member(shell);                          // shell of one planar face
  mixed->add_member(KorBrTest_make_bicubic_face());  // curved: copied as held
  mixed->add_member(reversed);                       // bare planar face, reversed
  BLXBody_var body;
  ASSERT_EQ(BLXCreateBodyFromContainer(factory, mixed, body), S_OK);

  KorBtContainer* container = nullptr;
  ASSERT_TRUE(adaptor.get_container(body, container, BLXTopAdaptor::PlaneMapAsPlane).ok());
  ASSERT_EQ(container->size(), 3u);  // the body's order is kept
  // The shell is dropped together with its face: a shell of one planar face comes out as the bare
  // plane, just like a planar face held directly.
  const KorCgPlane* first = dynamic_cast<const KorCgPlane*>(container->member(0));
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR((PlaneNormal(first) - Kor3dVector(0, 0, 1)).length(), 0.0, 1e-12);
  // The plane keeps the parametrization of the square: u = v = 1 on the square of size 2 is its
  // corner (2, 2, 0).
  EXPECT_EQ(first->position(KorUVPar(1, 1)), Kor3dPoint(2, 2, 0));
  // Mode 1 affects planar faces only; the bicubic face is still handed out as a face.
  EXPECT_NE(KorBrFace::cast(container->member(1)), nullptr);
  // The reversed face's plane faces the way the face does.
  EXPECT_NEAR((PlaneNormal(container->member(2)) - Kor3dVector(0, 0, -1)).length(), 0.0, 1e-12);

  // Mode 0 of the same body keeps shells and faces.
  ASSERT_TRUE(adaptor.get_container(body, container, BLXTopAdaptor::PlaneMapAsHeld).ok());
  EXPECT_NE(KorBrShell::cast(container->member(0)), nullptr);
  EXPECT_NE(KorBrFace::cast(container->member(2)), nullptr);
}

TEST_F(Adaptor, ConvertsListsInOrderAndFailsWhole) {
  DRXListValBLXBody_var bodies;
  // The sizes differ so that the order can be checked: at u = v = 1 the first square gives (1, 1,
  // 0) and the second (4, 4, 0).
  bodies.Append(ShellBody(KorBrTest_make_planar_square(1.0)));
  bodies.Append(ShellBody(KorBrTest_make_planar_square(4.0)));
  KorArray<KorBtContainer*> containers;
  ASSERT_TRUE(adaptor.get_containers(bodies, containers).ok());
  ASSERT_EQ(containers.size(), 2u);
  const KorBrShell* second = KorBrShell::cast(containers[1]->member(0));
  EXPECT_EQ(second->face(0)->position(KorUVPar(1, 1)), Kor3dPoint(4, 4, 0));

  bodies.Append(factory->CreateBody());  // no kernel content
  // The first two bodies could be converted, but one bad body fails the whole list. The array
  // still holds two containers from the call before and must come back empty, not half filled.
  EXPECT_TRUE(adaptor.get_containers(bodies, containers).failed());
  EXPECT_TRUE(containers.empty());
  DRXListValBLXBody_var none;
  // An empty list is a success with no containers, which differs from a failure only in the
  // result, not in the array.
  EXPECT_TRUE(adaptor.get_containers(none, containers).ok());
  EXPECT_TRUE(containers.empty());
}

TEST_F(Adaptor, ResultBodyHoldsCopiesOfTheResultContainer) {
  // The face goes into the result container without a shell, and the body is expected to hold a
  // bare face as well, hence the casts to KorBrFace below.
  KorBrFace* face = KorBrTest_make_bicubic_face();
  const Kor3dPoint expected = face->position(kProbe);
  ASSERT_TRUE(adaptor.result_container()->add_member(face).normal());

  BLXBody_var body = factory->CreateBody();  // replaced
  ASSERT_TRUE(adaptor.get_result_body(body).ok());
  ASSERT_NE(body, NULL_var);
  // The new body belongs to the factory that the operator carries; the adaptor has no factory of
  // its own in this test.
  EXPECT_TRUE(factory->Contains(body));
  const KorBtContainer* held = BLXGetBodyContainer(body);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(held->size(), 1u);
  // The body holds a copy, so clearing or destroying the model later does not take the body's
  // content away.
  EXPECT_NE(held->member(0), face);
  EXPECT_EQ(KorBrFace::cast(held->member(0))->position(kProbe), expected);
  // The model stays as it was.
  EXPECT_TRUE(adaptor.result_container()->is_member(face));

  // Round trip: the result body converts back to the same geometry.
  KorBtContainer* back = nullptr;
  ASSERT_TRUE(adaptor.get_container(body, back).ok());
  EXPECT_EQ(KorBrFace::cast(back->member(0))->position(kProbe), expected);
}

TEST_F(Adaptor, ResultBodyOfAnEmptyModelIsNullButNotAFailure) {
  BLXBody_var body;
  // A null body comes with a result that is not a failure, so a caller has to test the body as
  // well as the result before using it.
  EXPECT_TRUE(adaptor.get_result_body(body).normal());
  EXPECT_EQ(body, NULL_var);
}

// Goes through three causes of failure: no operator, an operator without a factory, and an
// allocation that fails. The body must be null after each.
TEST_F(Adaptor, ResultBodyNeedsAnOperatorWithAFactory) {
  adaptor.result_container()->add_member(KorBrTest_make_planar_square());
  BLXBody_var body;
  BLXTopAdaptor unbound;
  // The container needs a member, because an empty model returns a null body without failing and
  // would hide the missing operator.
  unbound.result_container()->add_member(KorBrTest_make_planar_square());
  EXPECT_TRUE(unbound.get_result_body(body).failed());
  EXPECT_EQ(body, NULL_var);

  DRX_var<ProbeSurfaceOffset> bare = DRXAdopt(new ProbeSurfaceOffset);
  adaptor.set_operator(bare);
  EXPECT_TRUE(adaptor.get_result_body(body).failed());
  EXPECT_EQ(body, NULL_var);

  adaptor.set_operator(op);
  // Armed only after set_operator, so that the failure falls within get_result_body and not in the
  // preparation.
  DRXFailAllocationAfter(0);
  EXPECT_TRUE(adaptor.get_result_body(body).failed());
  EXPECT_EQ(body, NULL_var);
  DRXClearAllocationFailure();
  // The same model succeeds once allocation works again: the failed attempt did not use up or
  // damage the result container.
  EXPECT_TRUE(adaptor.get_result_body(body).ok());
  EXPECT_NE(body, NULL_var);
}

TEST_F(Adaptor, ClearModelEmptiesTheModelAndKeepsItsParts) {
  BLXBody_var body = ShellBody(KorBrTest_make_bicubic_face());
  KorBtContainer* container = nullptr;
  ASSERT_TRUE(adaptor.get_container(body, container).ok());
  // These three pointers are fetched once and compared after clear_model. They stay valid across
  // clearing, unlike pointers to input and auxiliary containers.
  KorBtContainer* result = adaptor.result_container();
  KorBtContainer* temporary = adaptor.temporary_container();
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  ASSERT_NE(result, nullptr);
  ASSERT_NE(temporary, nullptr);
  ASSERT_NE(recorder, nullptr);

  // An operator's run: copy the input into the result, recording it.
  recorder->new_separator();
  // The copier is given the recorder, so make_copy itself leaves the records whose removal is
  // checked below.
  KorBtCopyFactory copier(recorder);
  copier.set_dependency_options(true, false, 0);
  KorBrShell* copy = copier.make_copy(KorBrShell::cast(container->member(0)));
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(result->add_member(copy).normal());
  temporary->add_member(KorBrTest_make_planar_square());
  adaptor.make_auxiliary_containers(2);
  adaptor.auxiliary_container(1)->add_member(KorBrTest_make_planar_square());
  // Makes sure there is something to clear. With no records here, the zero count after clear_model
  // would prove nothing.
  ASSERT_GT(recorder->n_records(), 0u);

  adaptor.clear_model();
  EXPECT_EQ(adaptor.n_input_containers(), 0);
  EXPECT_EQ(adaptor.n_auxiliary_containers(), 0);
  EXPECT_EQ(adaptor.result_container(), result);
  EXPECT_EQ(adaptor.temporary_container(), temporary);
  EXPECT_EQ(adaptor.dependency_recorder(), recorder);
  EXPECT_TRUE(result->empty());
  EXPECT_TRUE(temporary->empty());
  EXPECT_EQ(recorder->n_records(), 0u);
  EXPECT_EQ(recorder->n_separators(), 0);
  // The operator stays bound through clearing, so the next conversion needs no new set_operator
  // call.
  EXPECT_EQ(adaptor.get_operator(), op.get());

  // The model works again after clearing, and the body is as it was.
  ASSERT_TRUE(adaptor.get_container(body, container).ok());
  EXPECT_EQ(adaptor.n_input_containers(), 1);
}

TEST_F(Adaptor, AuxiliaryContainersAreReplacedAndBounded) {
  adaptor.make_auxiliary_containers(4);
  EXPECT_EQ(adaptor.n_auxiliary_containers(), 4);
  adaptor.auxiliary_container(3)->add_member(KorBrTest_make_planar_square());
  // With four containers the valid indexes are 0 to 3. An index outside them gives null, so
  // callers must check before they dereference.
  EXPECT_EQ(adaptor.auxiliary_container(4), nullptr);
  EXPECT_EQ(adaptor.auxiliary_container(-1), nullptr);
  // A new call replaces the set instead of extending it: container 0 is empty and container 3 with
  // its square is gone.
  adaptor.make_auxiliary_containers(1);
  EXPECT_EQ(adaptor.n_auxiliary_containers(), 1);
  EXPECT_TRUE(adaptor.auxiliary_container(0)->empty());
  // A negative count is taken as zero and simply drops the existing containers.
  adaptor.make_auxiliary_containers(-3);
  EXPECT_EQ(adaptor.n_auxiliary_containers(), 0);
}

TEST_F(Adaptor, AuxiliaryBodyHoldsCopiesOfItsContainer) {
  BLXBody_var body;
  EXPECT_TRUE(adaptor.get_auxiliary_body(0, body).failed());  // no container yet
  adaptor.make_auxiliary_containers(4);
  // Index 2 now exists but is empty, which is normal. Before the containers were made, an index
  // was a failure.
  EXPECT_TRUE(adaptor.get_auxiliary_body(2, body).normal());  // empty: no body, no failure
  EXPECT_EQ(body, NULL_var);
  KorBrFace* face = KorBrTest_make_bicubic_face();
  ASSERT_TRUE(adaptor.auxiliary_container(2)->add_member(face).normal());
  ASSERT_TRUE(adaptor.get_auxiliary_body(2, body).ok());
  const KorBtContainer* held = BLXGetBodyContainer(body);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(held->size(), 1u);
  EXPECT_NE(held->member(0), face);
  EXPECT_EQ(KorBrFace::cast(held->member(0))->position(kProbe), face->position(kProbe));
  // Index 4 is one past the last. The body still refers to the earlier success and must be reset
  // to null by the failure.
  EXPECT_TRUE(adaptor.get_auxiliary_body(4, body).failed());
  EXPECT_EQ(body, NULL_var);
  // The largest size_t value would turn into -1 if the index were narrowed to a signed type; it
  // has to be refused as well.
  EXPECT_TRUE(adaptor.get_auxiliary_body(static_cast<std::size_t>(-1), body).failed());
}

TEST_F(Adaptor, DestroyingALiveModelFreesEverything) {
  // LeakSanitizer checks this one: every part of the model goes with the adaptor.
  auto* local = new BLXTopAdaptor;
  local->set_operator(op);
  BLXBody_var body = ShellBody(KorBrTest_make_bicubic_face());
  KorBtContainer* container = nullptr;
  ASSERT_TRUE(local->get_container(body, container).ok());
  local->result_container()->add_member(KorBrTest_make_planar_square());
  local->temporary_container()->add_member(KorBrTest_make_planar_square());
  local->make_auxiliary_containers(1);
  // Leaves a record that refers to an entity of an input container, so destruction is tested with
  // a recorder that still points into the model.
  local->dependency_recorder()->record_dependency(container->member(0), nullptr, KorObjectDependency::Deletion);
  delete local;
  // The body keeps its own content.
  EXPECT_EQ(BLXGetBodyContainer(body)->size(), 1u);
}

// The cube gives 1 shell, 6 faces, 12 edges and 8 vertices; the bare square adds 1 face, 4 edges
// and 4 vertices. That makes 7, 16 and 12. The cube's faces use 24 edges in total, but an edge
// shared by two faces counts once.
TEST(AdaptorCounts, CountContainerCountsEachEntityOnceAndChangesNothing) {
  BLXTopAdaptor adaptor;
  KorBtContainer container;
  container.add_member(KorBrTest_make_unit_cube());
  container.add_member(KorBrTest_make_planar_square());
  BLXCellRestructuringParameters cells;
  ASSERT_TRUE(adaptor.count_container(&container, cells).ok());
  EXPECT_EQ(adaptor.body_counts().shells, 1);
  EXPECT_EQ(adaptor.body_counts().faces, 7);
  EXPECT_EQ(adaptor.body_counts().edges, 16);
  EXPECT_EQ(adaptor.body_counts().vertices, 12);
  EXPECT_EQ(container.size(), 2u);
  // Counting must not pass anything on to the model's result container.
  EXPECT_EQ(adaptor.result_container()->size(), 0u);

  // A null container or a restructuring type the kernel does not know: a
  // failure, the counts zero.
  EXPECT_TRUE(adaptor.count_container(nullptr, cells).failed());
  EXPECT_EQ(adaptor.body_counts().faces, 0);
  // Fills the counts again, so that the zero checked after the next failure comes from that
  // failure and not from the null container.
  ASSERT_TRUE(adaptor.count_container(&container, cells).ok());
  cells.SetCellRestructuringEnabled(true);
  cells.SetRestructuringType(7);
  EXPECT_TRUE(adaptor.count_container(&container, cells).failed());
  EXPECT_EQ(adaptor.body_counts().shells, 0);
}
}  // namespace
