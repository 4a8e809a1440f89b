// The surface-offset builds on a real part: a constant feature made by the
// factory and updated gives the offset at its distance and the operator's
// deviation; changes of the datum and of the distance put it out of date;
// the part saved and reopened rebuilds the same result and replays with the
// operator version it stored; the variable build meets the corner distances;
// the failure rule, and the main build's largest deviation.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "BLXAssertionRecorder.h"
#include "BLXErrors.h"
#include "BLXSurfaceOffset2TestSupport.h"
#include "DRXError.h"
#include "DRXMath.h"

using namespace BLXSurfaceOffset2Test;
namespace A = BLXSurfaceOffset2Attributes;

namespace {
// The status of the read is dropped. A read that writes nothing leaves -1.0 in value, which no
// caller takes for a real deviation, as the deviations they expect are zero or more.
double Deviation(DRXSpecObject* feature, int index, const GUID& own) {
  double value = -1.0;
  Access(feature)->GetParmAttrib(index, value, &own);
  return value;
}
}  // namespace

// One feature goes through three builds. The expected deviations come from running the operator
// directly on the datum's geometry at the same distance, so no number has to be kept in step with
// the operator by hand.
TEST(SurfaceOffset2Build, ConstantFeatureFollowsItsDatumAndDistance) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2);
  ASSERT_NE(feature, nullptr);
  BLXIAttributeAccess_var access = Access(feature);
  ASSERT_EQ(access->SetSpecObjAttrib(A::Surface, part.Datum(), nullptr), S_OK);
  // An attribute is named by its index together with the component's GUID. The distance lives
  // under the shared component, while the deviation read further down lives under the feature's
  // own one.
  ASSERT_EQ(access->SetParmLengthAttrib(A::OffsetDistanceConstant, 5.0, &IID_BLXISurfaceOffset2Shared), S_OK);
  EXPECT_FALSE(feature->IsUpToDate());
  ASSERT_EQ(feature->Update(), S_OK);
  EXPECT_TRUE(feature->IsUpToDate());
  EXPECT_EQ(feature->GetResultStatus(), 1);
  EXPECT_LT(OffsetError(feature, part.Datum(), 5.0), 1e-3);
  // With the result lying at 5.0, measuring it against 4.0 must give an error of about 1.0, hence
  // the limit of 0.9. Without this line an OffsetError that answered zero for anything would pass
  // the check above.
  EXPECT_GT(OffsetError(feature, part.Datum(), 4.0), 0.9);      // the measure tells distances apart
  EXPECT_EQ(BLXGetPartGeoFactory(feature)->GetBodyCount(), 0);  // the build's bodies went back

  const Direct direct = RunOperatorDirectly(part.Datum()->GetGeometry(), 5.0);
  // Deviation() answers -1.0 when it reads nothing. A negative value from the direct run has to
  // stop the test here, or two unset values could agree in the next comparison.
  ASSERT_GE(direct.deviation, 0.0);
  EXPECT_DOUBLE_EQ(Deviation(feature, A::DeviationValue, IID_BLXISurfaceOffset2), direct.deviation);
  DRXMathPoint where;
  ASSERT_EQ(access->GetPointAttrib(A::DeviationPosition, where, nullptr), S_OK);
  EXPECT_EQ(where, direct.position);

  // A new geometry of the datum: out of date, rebuilt on the new surface.
  ASSERT_EQ(part.Datum()->ReplaceGeometry(KorBrTest_make_shell(DoublyCurvedFace(40.0, 9.0))), S_OK);
  // Nothing was set on the feature itself since its last update, so the change of state can come
  // from its datum alone.
  EXPECT_FALSE(feature->IsUpToDate());
  ASSERT_EQ(feature->Update(), S_OK);
  EXPECT_LT(OffsetError(feature, part.Datum(), 5.0), 1e-3);
  // The operator runs again because the deviation depends on the surface as well as on the
  // distance; the value in direct belongs to the former geometry.
  EXPECT_DOUBLE_EQ(Deviation(feature, A::DeviationValue, IID_BLXISurfaceOffset2),
                   RunOperatorDirectly(part.Datum()->GetGeometry(), 5.0).deviation);

  // A new distance: out of date, and the result follows.
  ASSERT_EQ(access->SetParmLengthAttrib(A::OffsetDistanceConstant, 3.0, &IID_BLXISurfaceOffset2Shared), S_OK);
  EXPECT_FALSE(feature->IsUpToDate());
  ASSERT_EQ(feature->Update(), S_OK);
  EXPECT_LT(OffsetError(feature, part.Datum(), 3.0), 1e-3);
  EXPECT_DOUBLE_EQ(Deviation(feature, A::DeviationValue, IID_BLXISurfaceOffset2),
                   RunOperatorDirectly(part.Datum()->GetGeometry(), 3.0).deviation);
}

// The first part stays alive to the end, because its feature and datum supply the ids and the
// deviation that the reopened part is compared with.
TEST(SurfaceOffset2Build, SavedPartRebuildsTheSameResultWithItsStoredVersions) {
  TempFolder folder;
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2);
  BLXIAttributeAccess_var access = Access(feature);
  access->SetSpecObjAttrib(A::Surface, part.Datum(), nullptr);
  access->SetParmLengthAttrib(A::OffsetDistanceConstant, 5.0, &IID_BLXISurfaceOffset2Shared);
  ASSERT_EQ(feature->Update(), S_OK);
  // The count is taken after the update, since it is the build that registers the versions.
  const int stored = static_cast<int>(part.Model()->SoftwareConfiguration().size());
  EXPECT_GT(stored, 0);  // the operator's components registered their versions
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(*part.Document(), folder.Path("a.DRXPart").c_str(), message)) << message;

  // DRXReadPartFile hands the caller a reference to release. DRXAdopt gives it to the smart
  // pointer, which does so at the end of the test.
  DRX_var<DRXDocument> reopened = DRXAdopt(DRXReadPartFile(folder.Path("a.DRXPart").c_str(), message));
  ASSERT_TRUE(reopened) << message;
  DRXPartModel* model = DRXGetPartModel(reopened);
  EXPECT_EQ(static_cast<int>(model->SoftwareConfiguration().size()), stored);
  // Ids survive saving and reading, so the counterpart of an object is found through the id it has
  // in the first part.
  DRXSpecObject* again = model->Find(feature->GetId());
  ASSERT_NE(again, nullptr);
  // The reopened feature must ask for a build. This makes the checks below measure a result
  // rebuilt from the stored inputs and not one taken from the file.
  EXPECT_FALSE(again->IsUpToDate());
  ASSERT_EQ(model->Update(), S_OK);
  EXPECT_LT(OffsetError(again, model->Find(part.Datum()->GetId()), 5.0), 1e-3);
  EXPECT_DOUBLE_EQ(Deviation(again, A::DeviationValue, IID_BLXISurfaceOffset2),
                   Deviation(feature, A::DeviationValue, IID_BLXISurfaceOffset2));
  // Starting from 0.0 means that a read which writes nothing fails the comparison with 5.0.
  double distance = 0.0;
  Access(again)->GetParmAttrib(A::OffsetDistanceConstant, distance, &IID_BLXISurfaceOffset2Shared);
  EXPECT_DOUBLE_EQ(distance, 5.0);
}

TEST(SurfaceOffset2Build, AModelStoredWithAnOlderOperatorVersionReplaysWithIt) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2);
  BLXIAttributeAccess_var access = Access(feature);
  access->SetSpecObjAttrib(A::Surface, part.Datum(), nullptr);
  // This first build fills the configuration; no distance is set yet, so it uses the one the
  // feature was created with.
  ASSERT_EQ(feature->Update(), S_OK);
  // Every component version the build registered, stored one lower where possible.
  auto& configuration = part.Model()->SoftwareConfiguration();
  // With an empty configuration the loop below would change nothing, and there would be no lowered
  // version to replay.
  ASSERT_FALSE(configuration.empty());
  // The loop binds by reference and so edits the model's own table. A version 3 becomes 2, while 0
  // stays 0 rather than turning negative. The cast is there because the subtraction yields an int.
  for (auto& [component, version] : configuration) version = static_cast<short>(version > 0 ? version - 1 : version);
  // This has to be a copy: configuration is a reference into the model, and comparing it with
  // itself after the update would prove nothing.
  const auto before = configuration;
  // The new distance puts the feature out of date, so the next update really runs the operator
  // against the lowered versions.
  access->SetParmLengthAttrib(A::OffsetDistanceConstant, 2.0, &IID_BLXISurfaceOffset2Shared);
  ASSERT_EQ(feature->Update(), S_OK);
  // The replay kept the stored versions (the build registers nothing newer over them).
  EXPECT_EQ(part.Model()->SoftwareConfiguration(), before);
  EXPECT_LT(OffsetError(feature, part.Datum(), 2.0), 1e-3);
}

TEST(SurfaceOffset2Build, VariableFeatureMeetsItsCornerDistances) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2Variable);
  ASSERT_NE(feature, nullptr);
  BLXIAttributeAccess_var access = Access(feature);
  const GUID& own = IID_BLXISurfaceOffset2Variable;
  ASSERT_EQ(access->SetSpecObjAttrib(A::Surface, part.Datum(), &own), S_OK);
  // The test sets neither direction itself: both must be there once the surface is given. The
  // build depends on them, and a variable feature whose U direction is null is refused.
  DRXBaseUnknown_var u, v;
  access->GetSpecObjAttrib(A::BoundaryUDirection, u, &own, 1, nullptr);
  access->GetSpecObjAttrib(A::BoundaryVDirection, v, &own, 1, nullptr);
  ASSERT_TRUE(u && v);
  access->SetIntAttrib(A::OffsetTypeValue, 2, &IID_BLXISurfaceOffset2Shared);
  const double corners[4] = {1.0, 2.0, 3.0, 4.0};
  // Under the variable component's own GUID, indices 0 to 3 are the corner distances. Four
  // different values make a mix-up of corners visible.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(access->SetParmLengthAttrib(i, corners[i], &own), S_OK);
  // On failure the message shows the class name of the update error; the empty string covers a
  // feature that holds no error, so that the message itself does not call through null.
  ASSERT_EQ(feature->Update(), S_OK) << (feature->GetUpdateError() ? feature->GetUpdateError()->IsA() : "");
  EXPECT_EQ(BLXGetPartGeoFactory(feature)->GetBodyCount(), 0);
  const KorCgSurface* result = FirstSurface(feature->GetResult());
  const KorCgSurface* base = FirstSurface(part.Datum()->GetGeometry());
  ASSERT_TRUE(result && base);
  const KorUVPar lo = base->uv_min(), hi = base->uv_max();
  // The order must match the distance indices: u runs first, then v, so this does not walk around
  // the face. Index 2, distance 3.0, sits at low u and high v. Exchanging the last two entries
  // would compare 3.0 with 4.0 and miss by 1.0.
  const KorUVPar at[4] = {lo, KorUVPar(hi.u(), lo.v()), KorUVPar(lo.u(), hi.v()), hi};
  for (int i = 0; i < 4; ++i) {
    // The exact point is computed from the base surface, but the result is evaluated at the same
    // parameters. The check therefore also requires the result to keep the base's parameters at
    // its corners.
    const Kor3dPoint exact = KorCgTest_exact_offset(*base, at[i], corners[i]);
    EXPECT_LT((result->position(at[i]) - exact).length(), 1e-3) << "corner " << i + 1;
  }
}

TEST(SurfaceOffset2Build, FailuresFollowTheFailureRule) {
  Part part;
  // No surface: the read is good but the operator refuses a null body.
  DRXSpecObject* empty = part.NewFeature(IID_BLXISurfaceOffset2);
  EXPECT_EQ(empty->Update(), E_FAIL);
  EXPECT_EQ(empty->GetResultStatus(), 0);
  EXPECT_EQ(empty->GetResult(), nullptr);
  ASSERT_NE(empty->GetUpdateError(), nullptr);

  // A stored offset type of 3 makes the constant build pass 2, which the operator refuses without boundaries.
  DRXSpecObject* three = part.NewFeature(IID_BLXISurfaceOffset2);
  Access(three)->SetSpecObjAttrib(A::Surface, part.Datum(), nullptr);
  Access(three)->SetIntAttrib(A::OffsetTypeValue, 3, &IID_BLXISurfaceOffset2Shared);
  EXPECT_EQ(three->Update(), E_FAIL);
  // The cast of a null error gives null, so the assertion below catches both a missing error and
  // one of another class.
  auto* error = dynamic_cast<BLXProductError*>(three->GetUpdateError());
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInputError");

  // A feature object without attribute access: internal error 8, no operator.
  BLXESurfaceOffset2Build build(part.Datum());
  BLXBody_var body;
  // The value is no object's address and is not dereferenced here; it matters only that it is not
  // null, since the build must report it and set it to null.
  void* extra = reinterpret_cast<void*>(0x1);
  // The recorder has to exist before ComputeResult is called, as it counts the assertions raised
  // during that call.
  BLXAssertionRecorder hooks;
  DRX_var<DRXError> internal =
      DRXAdopt(build.ComputeResult(part.Datum(), BLXGetPartGeoFactory(part.Datum()), nullptr, body, &extra));
  // product is only a view of the error that internal owns, so it may not be used after internal
  // is gone.
  auto* product = dynamic_cast<BLXProductError*>(internal.get());
  ASSERT_NE(product, nullptr);
  EXPECT_STREQ(product->IsA(), "BLXInternalError");
  EXPECT_EQ(product->GetErrorNumber(), 8);
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(hooks.CountOf("BLXESurfaceOffset2Build"), 1);  // the extra pointer was not empty
}

TEST(SurfaceOffset2Build, MainFeatureRecordsTheLargestDeviation) {
  Part part;
  DRXSpecObject* main = part.NewFeature(IID_BLXISurfaceOffset2Main);
  ASSERT_NE(main, nullptr);
  // No sub-feature: 0.0 at the origin, successfully.
  ASSERT_EQ(main->Update(), S_OK);
  // Both start values differ from the expected zero and origin, so outputs left untouched would
  // fail.
  double value = -1.0;
  DRXMathPoint where(1, 1, 1);
  Access(main)->GetParmAttrib(A::ResMaxDeviation, value, nullptr);
  Access(main)->GetPointAttrib(A::ResMaxDeviationPosition, where, nullptr);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(where, DRXMathPoint(0, 0, 0));

  // One sub-feature per surface, built with the main feature.
  Access(main)->SetParmLengthAttrib(A::OffsetDistanceConstant, 4.0, &IID_BLXISurfaceOffset2Shared);
  BLXListOfSpecObj surfaces{DRXBaseUnknown_var(part.Datum())};
  ASSERT_EQ(Access(main)->SetListOfSpecObjAttrib(A::Surfaces, surfaces, &IID_BLXISurfaceOffset2Main), S_OK);
  BLXListOfSpecObj subs;
  // Surfaces went in, but with 1 as the last argument the same attribute answers the sub-features
  // made for them, as the parent check below confirms.
  Access(main)->GetListOfSpecObjAttrib(A::Surfaces, subs, &IID_BLXISurfaceOffset2Main, 1);
  ASSERT_EQ(subs.size(), 1u);
  DRXSpecObject* sub = BLXGetSpecObject(subs[0]);
  EXPECT_EQ(sub->GetParent(), main);
  EXPECT_TRUE(BLXCLAShpSurfaceOffset2HasNotMultiSelModelization(sub));
  // The sub-feature is not updated by hand; its status and result below show that the main
  // feature's update built it.
  ASSERT_EQ(main->Update(), S_OK);
  EXPECT_EQ(sub->GetResultStatus(), 1);
  EXPECT_LT(OffsetError(sub, part.Datum(), 4.0), 1e-3);  // the distance propagated
  Access(main)->GetParmAttrib(A::ResMaxDeviation, value, nullptr);
  // With a single sub-feature the largest deviation is simply that one's own.
  EXPECT_DOUBLE_EQ(value, Deviation(sub, A::DeviationValue, IID_BLXISurfaceOffset2));
}

TEST(SurfaceOffset2MaximumDeviation, KeepsTheFirstOfEqualMaximaAndSkipsState2) {
  Part part;
  DRXSpecObject* main = part.NewFeature(IID_BLXISurfaceOffset2Main);
  BLXListOfSpecObj subs;
  const double deviations[] = {0.2, 0.5, 0.5, 0.9};
  for (double d : deviations) {
    DRXSpecObject* sub = part.NewFeature(IID_BLXISurfaceOffset2);
    Access(sub)->SetSpecObjAttrib(A::Surface, part.Datum(), nullptr);
    // The update writes a deviation of its own, so the planted values must be set after it.
    ASSERT_EQ(sub->Update(), S_OK);
    Access(sub)->SetParmLengthAttrib(A::DeviationValue, d, nullptr);
    // The deviation is repeated as the x coordinate, which shows whether the maximum and its
    // position belong together.
    Access(sub)->SetPointAttrib(A::DeviationPosition, DRXMathPoint(d, 0, 0), nullptr);
    subs.emplace_back(sub);
  }
  double maximum = -1.0;
  DRXMathPoint position;
  // The states run parallel to subs. The fourth sub-feature has the largest value, 0.9, but its
  // state 2 leaves it out, so 0.5 and the point (0.5, 0, 0) remain.
  ASSERT_EQ(BLXSurfaceOffset2MaximumDeviation(Access(main), subs, {1, 1, 1, 2}, maximum, position), S_OK);
  EXPECT_EQ(maximum, 0.5);
  EXPECT_EQ(position, DRXMathPoint(0.5, 0, 0));
  // Two states for four sub-features do not match up, and the call must refuse them.
  EXPECT_EQ(BLXSurfaceOffset2MaximumDeviation(Access(main), subs, {1, 1}, maximum, position), E_FAIL);
}

TEST(SurfaceOffset2Build, ConfigurationInfoAnswersTheOperatorVersions) {
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2);
  BLXIConfigurationInfo_var info(static_cast<DRXBaseUnknown*>(feature));
  ASSERT_TRUE(info);
  BLXUtlAlgorithmVersion* version = nullptr;
  ASSERT_EQ(info->CreateAlgorithmVersion(version), S_OK);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(info->CreateAlgorithmVersion(version), E_FAIL);  // the out pointer holds one already
  // The caller owns the version it was given and has to delete it.
  delete version;
  const BLXUtlAlgorithmVersion* operatorVersion = nullptr;
  EXPECT_EQ(info->GetBuildOperatorVersion(operatorVersion), S_OK);
  // This one is the caller's to delete as well; deleting null does nothing, so a null answer needs
  // no test first.
  delete operatorVersion;
}

// A good file is written once, then each row spoils one place in a fresh copy of its text, so a
// refusal can be traced to that change.
TEST(SurfaceOffset2Build, PartFilesWithUnreadableFeatureDataAreRefused) {
  TempFolder folder;
  Part part;
  DRXSpecObject* feature = part.NewFeature(IID_BLXISurfaceOffset2);
  Access(feature)->SetSpecObjAttrib(A::Surface, part.Datum(), nullptr);
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(*part.Document(), folder.Path("a.DRXPart").c_str(), message));
  std::ifstream in(folder.Path("a.DRXPart"));
  // The parentheses around the first iterator are needed: without them the line would declare a
  // function instead of a string.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // These strings repeat the writer's text exactly, down to the numbers. If the format or a
  // component's version changes, they must follow, or the search in the loop finds nothing.
  const std::string shared = "version " + DRXGuidToText(IID_BLXISurfaceOffset2Shared) + " 0 1 1";
  const std::string own = "version " + DRXGuidToText(IID_BLXISurfaceOffset2) + " 0 0 1";
  const std::string boolLine = "attr " + DRXGuidToText(IID_BLXISurfaceOffset2) + " 0 0 1 0";
  struct Row {
    const char* name;
    std::string from, to;
  };
  const Row rows[] = {
      {"shared component newer than head", shared, "version " + DRXGuidToText(IID_BLXISurfaceOffset2Shared) + " 0 2 1"},
      {"own component newer than head", own, "version " + DRXGuidToText(IID_BLXISurfaceOffset2) + " 1 0 1"},
      {"index beyond the table", boolLine, "attr " + DRXGuidToText(IID_BLXISurfaceOffset2) + " 0 5 1 0"},
      {"unknown late type", "BLXSurfaceOffset2LT", "BLXSurfaceOffset9LT"},
  };
  for (const Row& r : rows) {
    const std::size_t at = text.find(r.from);
    // Without this stop, replace would be called with npos and throw, ending the test without the
    // row's name.
    ASSERT_NE(at, std::string::npos) << r.name;
    std::string bad = text;
    bad.replace(at, r.from.size(), r.to);
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the file is read. Opening it again for the next row empties the file first.
    std::ofstream(folder.Path("bad.DRXPart")) << bad;
    DRXDocument* read = DRXReadPartFile(folder.Path("bad.DRXPart").c_str(), message);
    EXPECT_EQ(read, nullptr) << r.name;
    // The expectation above does not end the test, so a document that was read after all is
    // released before the next row.
    if (read) read->Release();
  }
}

TEST(SurfaceOffset2Build, OperatorFailuresReachTheFeatureAndItsMainFeature) {
  Part part;
  // A variable feature without its U direction still runs the operator, which refuses.
  DRXSpecObject* variable = part.NewFeature(IID_BLXISurfaceOffset2Variable);
  BLXIAttributeAccess_var v = Access(variable);
  v->SetSpecObjAttrib(A::Surface, part.Datum(), nullptr);
  v->SetIntAttrib(A::OffsetTypeValue, 2, &IID_BLXISurfaceOffset2Shared);
  // Setting the surface brings a U direction with it, so the null has to be stored after the
  // surface to take effect.
  ASSERT_EQ(v->SetSpecObjAttrib(A::BoundaryUDirection, nullptr, &IID_BLXISurfaceOffset2Variable), S_OK);
  EXPECT_EQ(variable->Update(), E_FAIL);
  auto* refused = dynamic_cast<BLXProductError*>(variable->GetUpdateError());
  ASSERT_NE(refused, nullptr);
  EXPECT_STREQ(refused->IsA(), "BLXInputError");  // the operator's error, not an internal one

  // A main feature whose sub-feature fails reports that sub-feature's own error.
  DRXSpecObject* main = part.NewFeature(IID_BLXISurfaceOffset2Main);
  BLXIAttributeAccess_var m = Access(main);
  m->SetParmLengthAttrib(A::OffsetDistanceConstant, 100.0, &IID_BLXISurfaceOffset2Shared);  // folds the offset
  m->SetListOfSpecObjAttrib(A::Surfaces, {DRXBaseUnknown_var(part.Datum())}, &IID_BLXISurfaceOffset2Main);
  BLXListOfSpecObj subs;
  m->GetListOfSpecObjAttrib(A::Surfaces, subs, &IID_BLXISurfaceOffset2Main, 1);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(main->Update(), E_FAIL);
  DRXSpecObject* sub = BLXGetSpecObject(subs[0]);
  EXPECT_EQ(sub->GetResultStatus(), 0);
  auto* subError = dynamic_cast<BLXProductError*>(sub->GetUpdateError());
  auto* mainError = dynamic_cast<BLXProductError*>(main->GetUpdateError());
  ASSERT_TRUE(subError && mainError);
  // The pointers are compared, not the texts: the main feature must pass on its sub-feature's
  // error object itself and not an equal copy.
  EXPECT_EQ(mainError, subError);  // the same error object
  // A reasonable distance: both build.
  m->SetParmLengthAttrib(A::OffsetDistanceConstant, 2.0, &IID_BLXISurfaceOffset2Shared);
  // The same two objects are used again, so a failed update must not stick: the new distance goes
  // from the main feature to its sub-feature, and both build.
  EXPECT_EQ(main->Update(), S_OK);
  EXPECT_EQ(sub->GetResultStatus(), 1);
}
