// Tests of the cell restructuring of a result container: disabled it does
// nothing; enabled it keeps the cells and refuses requests it cannot honour.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXCellRestructuring.h"
#include "BLXCellRestructuringParameters.h"
#include "KorBr.h"
#include "KorBrTestShapes.h"

namespace {

// Calls ApplyCellRestructuring on a small result container and checks the returned code, the cells
// left in the container and the reports made. The fixture holds the four arguments, which Apply()
// passes on; a test fills the container, adjusts the parameters and then calls it, sometimes
// repeatedly on the same cells. The member recorder collects topological dependencies, while the
// local hooks in the tests count assertion reports. Success is 0, and the refusal table lists the
// negative codes.
struct CellRestructuring : ::testing::Test {
  KorBtContainer result;
  KorBtContainer temporary;
  KorBrTopologicalObjDependency recorder;
  BLXCellRestructuringParameters parameters;  // enabled, type 1 by default

  // Wraps the face in a shell and puts it in the result; the returned pointer is for inspection.
  // The check is an EXPECT because an ASSERT needs a function returning void, and the if then
  // keeps a null shell out of the container.
  KorBrShell* AddShell(KorBrFace* face) {
    KorBrShell* shell = KorBrTest_make_shell(face);
    EXPECT_NE(shell, nullptr);
    if (shell) result.add_member(shell);
    return shell;
  }
  int Apply() { return ApplyCellRestructuring(&result, parameters, &temporary, &recorder); }
};

TEST_F(CellRestructuring, KeepsEveryCellAndRecordsNothing) {
  KorBrShell* shell = AddShell(KorBrTest_make_bicubic_face());
  // Shell, face and surface are remembered by address, so replacing a cell by an equal copy would
  // also fail the test.
  KorBrFace* face = shell->face(0);
  KorCgSurface* surface = face->geometry();
  // Without this the test could pass through the disabled path, which returns 0 as well.
  ASSERT_TRUE(parameters.GetCellRestructuringEnabled());
  EXPECT_EQ(Apply(), 0);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result.member(0), shell);
  EXPECT_EQ(shell->face(0), face);
  EXPECT_EQ(face->geometry(), surface);
  EXPECT_TRUE(temporary.empty());
  EXPECT_EQ(recorder.n_records(), 0u);
}

TEST_F(CellRestructuring, DisabledDoesNothingEvenWithoutAContainer) {
  parameters.SetCellRestructuringEnabled(false);
  // When enabled, a null container gives -1 and an unknown type such as 3 gives -2. The answer 0
  // without a report shows that the switch is looked at before the other arguments.
  parameters.SetRestructuringType(99);
  BLXAssertionRecorder hook;
  EXPECT_EQ(ApplyCellRestructuring(nullptr, parameters, nullptr, nullptr), 0);
  EXPECT_EQ(hook.Count(), 0);
}

TEST_F(CellRestructuring, AnEmptyResultIsDone) {
  // An empty container is a success, unlike a missing one, which gives -1.
  EXPECT_EQ(Apply(), 0);
}

TEST_F(CellRestructuring, PropagatesShellNormalsWhenAsked) {
  // Two faces of the cube with disagreeing normals, in one shell without orientation.
  KorArray<KorBrFace*> faces;
  KorBrTest_make_unit_cube_faces(faces);
  KorBrShellOptions options;
  // Keeps the shell builder from aligning the faces itself; otherwise there would be nothing left
  // for the propagation to change.
  options.orientate = false;
  KorBrShell* shell = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(faces, shell, &options).ok());
  result.add_member(shell);
  KorArray<unsigned char> before;
  // Copied by value, since the orientation is changed in place on the same faces.
  for (std::size_t i = 0; i < shell->n_faces(); ++i) before.append(shell->face(i)->orientation());

  EXPECT_EQ(Apply(), 0);  // flag off: untouched
  for (std::size_t i = 0; i < shell->n_faces(); ++i) EXPECT_EQ(shell->face(i)->orientation(), before[i]);

  parameters.SetPropagateShellNormalFlag(true);
  EXPECT_EQ(Apply(), 0);
  bool changed = false;
  // One flipped face is enough; which of the faces flips is left open.
  for (std::size_t i = 0; i < shell->n_faces(); ++i) changed |= shell->face(i)->orientation() != before[i];
  EXPECT_TRUE(changed);
  // Outward now: the face at z = 1 has its normal along +z.
  for (std::size_t i = 0; i < shell->n_faces(); ++i) {
    const KorBrFace* face = shell->face(i);
    const KorUVPar mid((face->uv_min().u() + face->uv_max().u()) / 2, (face->uv_min().v() + face->uv_max().v()) / 2);
    Kor3dVector normal;
    ASSERT_TRUE(face->oriented_normal(mid, normal));
    const Kor3dPoint centre = face->position(mid);
    // The dot product with the vector from the cube's centre is positive for an outward normal. At
    // (0.5, 0.5, 1) that vector is (0, 0, 0.5), so a unit normal along +z gives 0.5 and one along
    // -z gives -0.5.
    EXPECT_GT(normal % (centre - Kor3dPoint(0.5, 0.5, 0.5)), 0.0) << i;
  }
}

// Requests that cannot be honoured: a negative answer and a report.
struct RefusalCase {
  const char* name;
  std::function<void(CellRestructuring&)> arrange;
  // The container is a member of the fixture and cannot be made null by arrange, so this flag
  // makes the test pass a null pointer instead.
  bool null_result;
  int expected;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}
class CellRestructuringRefuses : public CellRestructuring, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CellRestructuringRefuses, WithANegativeCode) {
  GetParam().arrange(*this);
  // Created after arrange, so that it counts reports of the call alone.
  BLXAssertionRecorder hook;
  const int code =
      GetParam().null_result ? ApplyCellRestructuring(nullptr, parameters, &temporary, &recorder) : Apply();
  EXPECT_EQ(code, GetParam().expected);
  EXPECT_EQ(hook.CountOf("BLXCellRestructuring"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CellRestructuringRefuses,
    ::testing::Values(
        RefusalCase{"NoResultContainer", [](CellRestructuring&) {}, true, -1},
        RefusalCase{"NegativeType", [](CellRestructuring& f) { f.parameters.SetRestructuringType(-1); }, false, -2},
        RefusalCase{"UnknownType", [](CellRestructuring& f) { f.parameters.SetRestructuringType(3); }, false, -2},
        RefusalCase{"FaceWithoutSurface",
                    [](CellRestructuring& f) {
                      KorBrShell* shell = f.AddShell(KorBrTest_make_planar_square());
                      // Detaching hands the surface to the caller, who must delete it. The face
                      // stays in the shell without geometry, which is the -3 case.
                      delete shell->face(0)->detach_geometry();
                    },
                    false, -3}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(CellRestructuring, KnownTypesAreAccepted) {
  AddShell(KorBrTest_make_planar_square());
  // These are the limits of the accepted range; the refusal table covers -1 and 3 just outside it.
  for (int type : {0, 1, 2}) {
    parameters.SetRestructuringType(type);
    EXPECT_EQ(Apply(), 0) << type;
  }
}

}  // namespace
