// The normal-alignment inspection through the inspection factory, on an open
// box of five unit-cube faces with mixed orientations: after inverting the
// flagged faces every face agrees (all outward or all inward, told by the
// normal at the face's middle against the cube's centre), by reference face
// and by direction (the mean normal along it); and the refusals.
#include <gtest/gtest.h>

#include <vector>

#include "BLXInspectTestSupport.h"
#include "BLXInspectionItf.h"
#include "DRXTopAssemble.h"
#include "DRXTopology.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrUtils.h"
#include "KorBrWire.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"

namespace {

// +1 when the face's normal (reversed on demand) points away from the cube's centre.
int AlignOutwardSign(const KorBrFace* face, bool reverse) {
  KorInterval u, v;
  KorBrUtils::KorBrFace_GetUVRanges(face, u, v);
  const KorUVPar at(u.mid(), v.mid());
  Kor3dVector n;
  face->oriented_normal(at, n);
  if (reverse) n = -n;
  return n % (face->geometry()->position(at) - Kor3dPoint(0.5, 0.5, 0.5)) > 0.0 ? 1 : -1;
}

// Five faces of the unit cube, each in a shell of its own (orientation kept).
std::vector<KorBrShell*> OpenBoxShells() {
  KorArray<KorBrFace*> faces;
  KorBrTest_make_unit_cube_faces(faces);
  std::vector<KorBrShell*> shells;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (i < 5) {
      const unsigned char o = static_cast<unsigned char>(faces[i]->orientation());
      shells.push_back(KorBrTest_make_shell(faces[i], o));
    } else {
      delete faces[i];
    }
  }
  return shells;
}

BLXINormalAlignmentInspection_var MakeAlignment(DRXGeoFactory_var& factory) {
  BLXIBaseInspection_var base;
  EXPECT_GE(BLXCreateBaseInspection(IID_BLXINormalAlignmentInspection, base, factory), 0);
  return BLXINormalAlignmentInspection_var(base);
}

TEST(BLXKorNormalAlignment, ByReferenceFaceEveryFaceComesToAgree) {
  for (int r : {0, 1}) {
    BLXInspectTestPart part;
    std::vector<KorBrShell*> shells = OpenBoxShells();
    std::vector<const KorBrFace*> faces;
    DRXListValDRXISpecObject_var objects;
    for (KorBrShell* s : shells) {
      faces.push_back(s->face(0));
      objects.Append(part.Datum({s}));
    }
    auto alignment = MakeAlignment(part.Factory());
    alignment->SetFaceSpecs(objects);
    DRXRawCollint flags;
    for (int i = 0; i < 5; ++i) flags.Append(r);
    ASSERT_TRUE(alignment->AlignNormalsToReferenceFace(2, flags, 1e-6));
    EXPECT_EQ(flags[2], r);
    // Flag 1 inverts; with r = 1 the reference itself is taken as inverted.
    const int want = AlignOutwardSign(faces[1], r == 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(AlignOutwardSign(faces[i], flags[i + 1] == 1), want) << i;
  }
}

TEST(BLXKorNormalAlignment, ByReferenceFaceRefusesBadPositionsAndShortLists) {
  BLXInspectTestPart part;
  DRXListValDRXISpecObject_var objects;
  for (KorBrShell* s : OpenBoxShells()) objects.Append(part.Datum({s}));
  auto alignment = MakeAlignment(part.Factory());
  alignment->SetFaceSpecs(objects);
  DRXRawCollint flags;
  for (int i = 0; i < 5; ++i) flags.Append(7);
  EXPECT_FALSE(alignment->AlignNormalsToReferenceFace(0, flags, 1e-6));
  EXPECT_FALSE(alignment->AlignNormalsToReferenceFace(6, flags, 1e-6));
  EXPECT_FALSE(alignment->AlignNormalsToReferenceFace(1, flags, -1.0));
  DRXRawCollint shortFlags;
  shortFlags.Append(0);
  EXPECT_FALSE(alignment->AlignNormalsToReferenceFace(1, shortFlags, 1e-6));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(flags[i], 7);
  EXPECT_EQ(shortFlags[1], 0);
}

TEST(BLXKorNormalAlignment, ByDirectionTheMeanNormalFollowsTheDirection) {
  DRX_var<DRXDocument> document = DRXAdopt(new DRXDocument("AlignPart"));
  std::vector<KorBrShell*> shells = OpenBoxShells();
  DRXListPtrDRXBody bodies;
  Kor3dVector outwardSum;
  for (KorBrShell* s : shells) {
    DRXBody* body = document->AddBody("Face");
    body->AddMember(s);
    bodies.Append(body);
    const KorBrFace* f = s->face(0);
    Kor3dVector n;
    f->oriented_normal(KorUVPar(0.5, 0.5), n);
    outwardSum += n * static_cast<double>(AlignOutwardSign(f, false));
  }
  // A body of a wire only gets no flag.
  KorArray<KorCgCurve*> curves;
  curves.append(new KorCgLine(Kor3dPoint(3, 0, 0), Kor3dVector(1, 0, 0)));
  KorArray<KorBrWire*> wires;
  ASSERT_TRUE(KorBr_CreateWires(curves, wires, 1e-6, 0).ok());
  DRXBody* wireBody = document->AddBody("Wire");
  wireBody->AddMember(wires[0]);
  bodies.Append(wireBody);
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  auto alignment = MakeAlignment(factory);
  alignment->SetBodyList(bodies);
  for (int sign : {1, -1}) {
    DRXRawCollint flags;
    for (int i = 0; i < 6; ++i) flags.Append(9);
    DRXUnicodeString message("left over");
    const Kor3dVector d = outwardSum * sign;
    ASSERT_TRUE(alignment->AlignNormalsToDirection(d.x(), d.y(), d.z(), flags, message));
    EXPECT_EQ(message.str(), "");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(AlignOutwardSign(shells[i]->face(0), flags[i + 1] == 1), sign) << i;
    EXPECT_EQ(flags[6], 9);
  }
  // An assemble error becomes the message; no flag is written.
  {
    DRXRawCollint flags;
    for (int i = 0; i < 6; ++i) flags.Append(9);
    DRXUnicodeString message;
    DRXFailNextTopAssemble();
    EXPECT_FALSE(alignment->AlignNormalsToDirection(0, 0, 1, flags, message));
    DRXFailNextTopAssemble(false);
    EXPECT_EQ(message.str(), "The surfaces cannot be assembled into shells.");
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(flags[i], 9);
  }
  // A short flags list, an empty body list.
  DRXRawCollint shortFlags;
  shortFlags.Append(4);
  DRXUnicodeString message;
  EXPECT_FALSE(alignment->AlignNormalsToDirection(0, 0, 1, shortFlags, message));
  EXPECT_EQ(shortFlags[1], 4);
  DRXListPtrDRXBody none;
  alignment->SetBodyList(none);
  EXPECT_TRUE(alignment->AlignNormalsToDirection(0, 0, 1, shortFlags, message));
  EXPECT_EQ(shortFlags[1], 4);
}

}  // namespace

namespace {

TEST(BLXKorNormalAlignment, ByDirectionOnlyTheLaterBodyOnASharedSurfaceIsWritten) {
  DRX_var<DRXDocument> document = DRXAdopt(new DRXDocument("AlignSharedPart"));
  // Two squares apart, the second a copy standing on the first's surface and
  // reversed: normals +z and -z.
  KorBrFace* first = KorBrTest_make_planar_square();
  KorBrFace* second = first->clone();
  ASSERT_TRUE(second->transform(Kor3dTransform::translation(Kor3dVector(5, 0, 0))).ok());
  ASSERT_TRUE(DRXKeepHostSurface(second, first->geometry()));
  DRXListPtrDRXBody bodies;
  DRXBody* a = document->AddBody("First");
  a->AddMember(KorBrTest_make_shell(first));
  DRXBody* b = document->AddBody("Second");
  b->AddMember(KorBrTest_make_shell(second, 1));
  bodies.Append(a);
  bodies.Append(b);
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory);
  auto alignment = MakeAlignment(factory);
  alignment->SetBodyList(bodies);
  struct Row {
    double x, y, z;
    int second;
  } rows[] = {{0, 0, 1, 1}, {0, 0, -1, 0}, {1, 0, 0, 1}};  // perpendicular: the shell is not inverted
  for (const Row& r : rows) {
    DRXRawCollint flags;
    flags.Append(9);
    flags.Append(9);
    DRXUnicodeString message;
    ASSERT_TRUE(alignment->AlignNormalsToDirection(r.x, r.y, r.z, flags, message));
    EXPECT_EQ(flags[1], 9);
    EXPECT_EQ(flags[2], r.second) << r.z;
  }
}

}  // namespace
