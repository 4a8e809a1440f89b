// The assemble operator's stand-in: faces of several bodies sewn into shells
// (connected faces one shell, a face apart a shell of its own), each face's
// orientation in its shell, and the error it raises in the host context.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DRXError.h"
#include "DRXErrorContext.h"
#include "DRXObjectModeler.h"
#include "DRXTopAssemble.h"
#include "DRXTopology.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrUtils.h"
#include "KorCgSurface.h"

namespace {

int AssembleOutward(const KorBrFace* face, int orientation) {
  KorInterval u, v;
  KorBrUtils::KorBrFace_GetUVRanges(face, u, v);
  const KorUVPar at(u.mid(), v.mid());
  Kor3dVector n;
  face->oriented_normal(at, n);
  return (n % (face->geometry()->position(at) - Kor3dPoint(0.5, 0.5, 0.5))) * orientation > 0.0 ? 1 : -1;
}

// Bodies of the six unit-cube faces (each in a shell of its own, mixed
// orientations), then a square far apart with the given orientation; the
// surfaces of the cube faces in order.
DRXListPtr<DRXBody> AssembleBodies(DRXDocument* document, unsigned char apartOrientation,
                                   std::vector<const KorCgSurface*>* surfaces = nullptr) {
  KorArray<KorBrFace*> faces;
  KorBrTest_make_unit_cube_faces(faces);
  DRXListPtr<DRXBody> bodies;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (surfaces) surfaces->push_back(faces[i]->geometry());
    DRXBody* body = document->AddBody("Face");
    body->AddMember(KorBrTest_make_shell(faces[i], static_cast<unsigned char>(faces[i]->orientation())));
    bodies.Append(body);
  }
  KorBrFace* far = KorBrTest_make_planar_square(0.5);
  far->transform(Kor3dTransform::translation(Kor3dVector(5, 5, 5)));
  DRXBody* apart = document->AddBody("Apart");
  apart->AddMember(KorBrTest_make_shell(far, apartOrientation));
  bodies.Append(apart);
  return bodies;
}

TEST(DRXTopAssemble, ConnectedFacesFormOneConsistentShell) {
  DRX_var<DRXDocument> document = DRXAdopt(new DRXDocument("AssemblePart"));
  DRXListPtr<DRXBody> bodies = AssembleBodies(document, 0);
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  std::unique_ptr<DRXTopAssemble> assemble(DRXCreateNewTopAssemble(factory, bodies));
  ASSERT_TRUE(assemble);
  DRXXHContext context;
  ASSERT_TRUE(context.Run([&] { assemble->Run(); }));
  EXPECT_EQ(assemble->GetShellCount(), 2);
  const auto& result = assemble->GetResult();
  ASSERT_EQ(result.size(), 7u);
  const int want = AssembleOutward(result[0].face, result[0].orientation);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(result[i].shell, 1);
    EXPECT_EQ(AssembleOutward(result[i].face, result[i].orientation), want) << i;
  }
  EXPECT_EQ(result[6].shell, 2);
  EXPECT_EQ(result[6].orientation, 1);
  DRXGeoFactory_var none;
  EXPECT_EQ(DRXCreateNewTopAssemble(none, bodies), nullptr);
}

TEST(DRXTopAssemble, FailureSwitchRaisesTheAssembleError) {
  DRXListPtr<DRXBody> bodies;
  DRXTopAssemble assemble(bodies);
  DRXFailNextTopAssemble();
  DRXXHContext context;
  EXPECT_FALSE(context.Run([&] { assemble.Run(); }));
  DRXBaseUnknown* error = context.GetError();
  auto* hostError = error ? dynamic_cast<DRXError*>(error->GetImpl()) : nullptr;
  ASSERT_NE(hostError, nullptr);
  EXPECT_EQ(std::string(hostError->GetMessageKey().c_str()), "AssembleFailed");
  error->Release();
  // The switch clears itself.
  EXPECT_TRUE(context.Run([&] { assemble.Run(); }));
}

}  // namespace

namespace {

TEST(DRXTopAssemble, ResultBodyHoldsOneConsistentShellDomainPerAssembledShell) {
  DRX_var<DRXDocument> document = DRXAdopt(new DRXDocument("AssembleResultPart"));
  std::vector<const KorCgSurface*> surfaces;
  DRXListPtr<DRXBody> bodies = AssembleBodies(document, 1, &surfaces);
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  std::unique_ptr<DRXTopAssemble> assemble(DRXCreateNewTopAssemble(factory, bodies));
  EXPECT_EQ(assemble->TakeResultBody(), nullptr);
  DRXXHContext context;
  ASSERT_TRUE(context.Run([&] { assemble->Run(); }));
  std::unique_ptr<DRXBody> result = assemble->TakeResultBody();
  ASSERT_TRUE(result);
  EXPECT_EQ(assemble->TakeResultBody(), nullptr);
  ASSERT_EQ(result->GetNbDomains(), 2);
  const DRXDomain* cube = result->GetDomain(1);
  ASSERT_TRUE(cube->IsATypeOf(0x8123005));
  ASSERT_EQ(cube->GetNbCells(), 6);
  // Every face of the assembled cube points the same way (in or out), each
  // on its original's surface; the copies are the result's own.
  int want = 0;
  for (int j = 1; j <= 6; ++j) {
    short o = 0;
    const DRXCell* cell = cube->GetCell(j, &o);
    ASSERT_TRUE(cell->IsATypeOf(0x8012005));
    const auto* face = KorBrFace::cast(cell->GetKorEntity());
    EXPECT_EQ(cell->GetSurface()->GetKorSurface(), surfaces[static_cast<std::size_t>(j - 1)]);
    EXPECT_NE(face->geometry(), surfaces[static_cast<std::size_t>(j - 1)]);
    const int sign = AssembleOutward(face, 1);
    EXPECT_EQ(o, face->orientation_to_shell());
    if (j == 1) want = sign;
    EXPECT_EQ(sign, want) << j;
  }
  // The face apart keeps its reversal.
  short o = 0;
  ASSERT_TRUE(result->GetDomain(2)->GetCell(1, &o));
  EXPECT_EQ(o, -1);
}

}  // namespace
