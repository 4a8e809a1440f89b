// Shared helpers of the patch-from-patches preview tests: a test feature type
// with the patch-from-patches attribute layout (spec object 0 the prepared
// surfaces, 1 to 4 the corners; parameter 0 the G1 angle; int 0 the G0
// extension factor), a part holding it with a built prepare-surfaces feature
// of given faces, and the preview made through the inspection factory.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureBuildBase.h"
#include "BLXInspectTestSupport.h"
#include "BLXInspectionItf.h"
#include "BLXPrepareFeatures.h"
#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "KorArray.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace BLXPfpPreviewTest {

// Builds the models the preview is tried on. Constructing a PreviewPart registers the test feature
// type, Feature then creates such a feature together with an updated surface preparation made from
// the given faces, and SetCorner fills its corner attributes. MakePreview creates the inspection
// and points it at that feature. The attribute tables here, the indices passed by the helpers and
// the indices read by the preview have to agree.
inline const GUID kPreviewFeatureKey = DRXGuidFromText("6E1D8A42-93C7-4F05-B2A8-1C7E5D3F9B60");
inline const char* const kPreviewFeatureType = "BLXPfpPreviewTestLT";

inline const BLXSpecObjectAttributeDefData kPrepared("PrepareSurfaces", 1, nullptr, 0, nullptr, 0, false, -1, nullptr,
                                                     nullptr);
inline const int kVertexTypes[] = {0};
inline const BLXSpecObjectAttributeDefData kCorner1("PatchCorner1", 1, nullptr, 1, kVertexTypes, 1, false, -1, nullptr,
                                                    nullptr);
inline const BLXSpecObjectAttributeDefData kCorner2("PatchCorner2", 1, nullptr, 2, kVertexTypes, 1, false, -1, nullptr,
                                                    nullptr);
inline const BLXSpecObjectAttributeDefData kCorner3("PatchCorner3", 1, nullptr, 3, kVertexTypes, 1, false, -1, nullptr,
                                                    nullptr);
inline const BLXSpecObjectAttributeDefData kCorner4("PatchCorner4", 1, nullptr, 4, kVertexTypes, 1, false, -1, nullptr,
                                                    nullptr);
// The position in this array is the attribute index: 0 for the prepared surfaces, 1 to 4 for the
// corners. The preview reads corners at 1 + k, so a changed order would make it read the wrong
// objects.
inline const BLXAttributeDefData* const kSpecObjs[] = {&kPrepared, &kCorner1, &kCorner2, &kCorner3, &kCorner4};
// The factor is 20 unless a test sets another. With the default resolution 0.001 of Feature this
// gives the limit 0.02 for squared distances.
inline const BLXIntAttributeDefData kExtension("G0ExtensionFactor", 1, 20, nullptr, -1, nullptr);
inline const BLXAttributeDefData* const kInts[] = {&kExtension};
// The angle is in radians, 0.02618 being about 1.5 degrees.
inline const BLXParmAttributeDefData kG1("G1ToleranceAngle", 1, BLX_ParmAngle, 0.02618, true, false);
inline const BLXAttributeDefData* const kParms[] = {&kG1};

class PreviewFeatureDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return kPreviewFeatureType; }
  // The three counts must equal the lengths of the arrays returned beside them.
  int n_specobj_attributes(short, short) const override { return 5; }
  const BLXAttributeDefData* const* specobj_attribute_data_as_array(short, short) const override { return kSpecObjs; }
  int n_int_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* int_attribute_data_as_array(short, short) const override { return kInts; }
  int n_parm_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override { return kParms; }
};

class PreviewFeature : public BLXFeatureAttributeBase {
 public:
  using BLXFeatureAttributeBase::BLXFeatureAttributeBase;
  // Delivers one component under kPreviewFeatureKey, the same key MakePreview passes as component
  // ID. Both the array and the definition are allocated here and handed over to the caller.
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override {
    count = 1;
    components = new BLXFeatureAttributeDefinitionComponent*[1];
    components[0] = new BLXFeatureAttributeDefinitionComponent(&kPreviewFeatureKey, new PreviewFeatureDefinition(), 0);
    return S_OK;
  }
};

inline DRXBaseUnknown* CreatePreviewFeature(DRXBaseUnknown* extended) {
  return DRXNew<PreviewFeature>(extended);
}

inline bool RegisterPreviewFeature() {
  // A local static, so registration runs once per process however many parts are made. The chain
  // stops at the first step that fails, and that result is kept for all later calls.
  static const bool registered =
      DRXDictionary::Register(kPreviewFeatureType, IID_BLXIAttributeAccess, CreatePreviewFeature) &&
      DRXRegisterLateType(kPreviewFeatureType) && BLXRegisterFeatureType(kPreviewFeatureKey, kPreviewFeatureType) &&
      BLXRegisterPrepareFeatures();
  return registered;
}

// A bicubic face interpolating the bilinear map of the four points.
inline KorBrFace* QuadFace(const Kor3dPoint& p00, const Kor3dPoint& p10, const Kor3dPoint& p11, const Kor3dPoint& p01) {
  // Degree 3 with both end knots fourfold is a single cubic span with four coefficients, which is
  // why 4 x 4 points are needed.
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  // The second direction is the outer loop, so the points are stored row by row with i running
  // fastest. SaddlePiece uses the same order.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double s = i / 3.0, t = j / 3.0;
      // Subtracting the origin turns the points into vectors that can be weighted, and the origin
      // is added back below. The weights sum to 1: at i = 1, j = 0 they are 2/3 for p00 and 1/3
      // for p10, and at i = 3, j = 0 the result is p10 itself.
      const Kor3dVector p = (p00 - Kor3dPoint()) * ((1 - s) * (1 - t)) + (p10 - Kor3dPoint()) * (s * (1 - t)) +
                            (p11 - Kor3dPoint()) * (s * t) + (p01 - Kor3dPoint()) * ((1 - s) * t);
      points.append(Kor3dPoint() + p);
    }
  return new KorBrFace(new KorCgSplineSurface(basis, basis, points, nullptr, true), true);
}

// A saddle piece z = 0.01 x y over [x0, x0 + 10] x [y0, y0 + 10].
inline KorBrFace* SaddlePiece(double x0, double y0) {
  // Neighbouring pieces agree along their common side: the pieces starting at x = 0 and x = 10
  // both have z = 0.1 y at x = 10. This lets the preparation join them into one shell.
  auto at = [](double x, double y) { return Kor3dPoint(x, y, 0.01 * x * y); };
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) points.append(at(x0 + 10.0 * i / 3.0, y0 + 10.0 * j / 3.0));
  return new KorBrFace(new KorCgSplineSurface(basis, basis, points, nullptr, true), true);
}

class PreviewPart {
 public:
  // Registration has to come before Feature, which creates the type by its key.
  PreviewPart() { EXPECT_TRUE(RegisterPreviewFeature()); }
  BLXInspectTestPart& Base() { return part_; }
  DRXPartModel* Model() { return part_.Model(); }
  DRXISpecObject_var Datum(KorCgEntity* entity) { return part_.Datum({entity}); }

  // A feature whose prepared surfaces are a built preparation of the faces
  // (each face a datum shell of its own), with the given resolution (the
  // preparation's G0 tolerance).
  DRXISpecObject_var Feature(const std::vector<KorBrFace*>& faces, double resolution = 0.001) {
    BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(Model()->GetContainer()));
    DRXBaseUnknown_var feature, prepared;
    EXPECT_EQ(factory->CreateFeature(kPreviewFeatureKey, feature), S_OK);
    EXPECT_EQ(factory->CreateFeature(IID_BLXIPrepareSurfaces, prepared), S_OK);
    BLXIAttributeAccess_var access(prepared.get());
    BLXListOfSpecObj inputs;
    // Each face goes in as a separate shell, so any joining is done by the preparation and not by
    // this helper.
    for (KorBrFace* face : faces) inputs.emplace_back(Datum(KorBrTest_make_shell(face)).get());
    EXPECT_EQ(access->SetListOfSpecObjAttrib(0, inputs, nullptr), S_OK);
    // This is the value the preview later reads back as its resolution.
    EXPECT_EQ(access->SetParmLengthAttrib(0, resolution, nullptr), S_OK);
    // The update must follow the inputs and the tolerance, since it builds the surfaces from them.
    EXPECT_EQ(BLXGetSpecObject(prepared)->Update(), S_OK);
    EXPECT_EQ(BLXIAttributeAccess_var(feature.get())->SetSpecObjAttrib(0, prepared, nullptr), S_OK);
    return DRXISpecObject_var(feature.get());
  }
  // Sets corner k (1 to 4) of the feature.
  void SetCorner(const DRXISpecObject_var& feature, int k, const DRXISpecObject_var& object) {
    // k is passed on unchanged as attribute index; 0 would replace the prepared surfaces.
    EXPECT_EQ(BLXIAttributeAccess_var(feature.get())->SetSpecObjAttrib(k, object.get(), nullptr), S_OK);
  }
  DRXISpecObject_var Vertex(const Kor3dPoint& p) { return Datum(new KorBrVertex(p)); }

 private:
  BLXInspectTestPart part_;
};

inline BLXIPatchFromPatchesPreviewInspection_var MakePreview(BLXInspectTestPart& part,
                                                             const DRXISpecObject_var& feature) {
  BLXIBaseInspection_var base;
  // Any success code is accepted, not just S_OK.
  EXPECT_GE(BLXCreateBaseInspection(IID_BLXIPatchFromPatchesPreviewInspection, base, part.Factory()), 0);
  BLXIPatchFromPatchesPreviewInspection_var preview(base);
  if (preview) {
    // The setter takes a non-const reference, so the constant argument is copied into a local
    // handle first.
    DRXISpecObject_var f = feature;
    preview->SetPatchFromPatches(f);
    // Index 0 and the key name the attribute that Feature filled with the preparation.
    preview->SetPrepareSurfaceAttribID(0);
    preview->SetPrepareSurfaceComponentID(kPreviewFeatureKey);
  }
  return preview;
}

// The four saddle pieces of [0, 20]^2.
inline std::vector<KorBrFace*> SaddlePieces() {
  // Together the pieces have the outer corners (0, 0, 0), (20, 0, 0), (20, 20, 4) and (0, 20, 0).
  return {SaddlePiece(0, 0), SaddlePiece(10, 0), SaddlePiece(0, 10), SaddlePiece(10, 10)};
}

// Must use the same formula as SaddlePiece, because tests compare its points with the corners of
// the built surface.
inline Kor3dPoint SaddleAt(double x, double y) {
  return Kor3dPoint(x, y, 0.01 * x * y);
}

}  // namespace BLXPfpPreviewTest
