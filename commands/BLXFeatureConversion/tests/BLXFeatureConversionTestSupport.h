// Shared helpers of the feature-conversion tests: the multi-selection model of
// the surface-offset features (the switch is set before any test reads it),
// a user feature whose build copies the geometry of its inputs (surfaces or
// offset results), an old feature kind whose conversion follows a script (for
// the failure cases), a part with three doubly curved datum faces, and the
// measure of two results against each other.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../../features/BLXCLAShpMdlSurfaceOffset2/tests/BLXSurfaceOffset2TestSupport.h"
#include "BLXAssertionRecorder.h"
#include "BLXGSMMultiSelAccessBase.h"
#include "BLXIGSMMultiSel.h"
#include "BLXUIPanels.h"
#include "DRXDictionary.h"
#include "DRXGSMMultiSel.h"
#include "DRXSpecServices.h"
#include "KorBrContainer.h"
#include "KorCgSurface.h"

namespace BLXFeatureConversionTest {

using namespace BLXSurfaceOffset2Test;
namespace A = BLXSurfaceOffset2Attributes;

// The surface-offset model makes multi-selections and converts main features
// only with this switch, which it reads once per process.
inline const bool kMultiSelectionModel = (::setenv("WKTR19HF10SurfaceOffset", "1", 1), true);

// The user feature: spec-object list 0 of this component holds its inputs; its
// build copies their geometry (the first input's members, then the next ...).
inline constexpr GUID kConvTestInputs = DRXGuidFromText("9D2A61F4-3C87-4E0B-B5D9-7A14C62E08F3");
inline constexpr const char* kConvTestUserType = "BLXConvTestUserLT";
// The old feature kind of the scripted conversions; its input list is the
// same attribute, and its sub-features are its feature children.
inline constexpr const char* kConvTestOldType = "BLXConvTestOldLT";

inline std::vector<DRXSpecObject*> ConvTestInputs(const DRXSpecObject* feature) {
  std::vector<DRXSpecObject*> out;
  if (const DRXAttrValue* v = feature->FindAttribute(kConvTestInputs, DRXAttrType::SpecObjList, 0))
    for (int id : v->objects)
      if (DRXSpecObject* o = feature->Resolve(id)) out.push_back(o);
  return out;
}
inline void SetConvTestInputs(DRXSpecObject* feature, const std::vector<DRXSpecObject*>& inputs) {
  DRXAttrValue value;
  for (DRXSpecObject* o : inputs) value.objects.push_back(o ? o->GetId() : 0);
  feature->SetAttribute(kConvTestInputs, DRXAttrType::SpecObjList, 0, value);
}

class ConvTestUserBuild : public DRXExtension<DRXIBuild> {
 public:
  using DRXExtension<DRXIBuild>::DRXExtension;
  HRESULT Build() override {
    auto* self = dynamic_cast<DRXSpecObject*>(GetExtendedObject()->GetImpl());
    auto* result = new KorBrContainer();
    bool ok = true;
    for (DRXSpecObject* input : ConvTestInputs(self)) {
      const KorBrContainer* geometry = input->GetGeometry();
      ok = ok && geometry && KorBr_copy_container_contents(geometry, result).code() != KorResult::Error;
    }
    if (!ok) {
      delete result;
      result = nullptr;
    }
    self->SetResult(result);
    self->SetResultStatus(ok ? 1 : 0);
    return ok ? S_OK : E_FAIL;
  }
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override {
    for (DRXSpecObject* o : ConvTestInputs(dynamic_cast<DRXSpecObject*>(feature->GetImpl()))) inputs.push_back(o);
    return S_OK;
  }
};

// What the scripted conversion does: make the new feature (a user feature on
// the old feature's inputs) under the old feature's father or under `father`,
// pair the old feature's first `pairs` children with as many new children
// (`extraReplacing` more on the replacing side), and answer `status`.
struct ConvScript {
  HRESULT status = S_OK;
  bool makeNew = true;
  DRXSpecObject* father = nullptr;
  int pairs = 0;
  int extraReplacing = 0;
  DRXSpecObject_var made;  // the new feature of the last run (held, to see it removed)
};
inline ConvScript& Script() {
  static ConvScript script;
  return script;
}

class ConvTestScriptedConversion : public DRXExtension<BLXIConvertToNewFeature> {
 public:
  using DRXExtension<BLXIConvertToNewFeature>::DRXExtension;
  HRESULT InstantiateAndConvertToNewFeature(const GUID&, DRXBaseUnknown_var& newFeature, BLXListOfSpecObj& replaced,
                                            BLXListOfSpecObj& replacing) override {
    auto* old = dynamic_cast<DRXSpecObject*>(GetExtendedObject()->GetImpl());
    ConvScript& s = Script();
    s.made = DRXSpecObject_var();
    if (!old || !old->GetModel()) return E_FAIL;
    if (s.makeNew) {
      DRXSpecObject* made = old->GetModel()->CreateFeature(kConvTestUserType, s.father ? s.father : old->GetParent());
      SetConvTestInputs(made, ConvTestInputs(old));
      std::vector<DRXSpecObject*> oldSubs;
      for (DRXSpecObject* c : old->GetChildren())
        if (c->GetKind() == DRXSpecObject::Kind::Feature) oldSubs.push_back(c);
      for (int i = 0; i < s.pairs + s.extraReplacing; ++i) {
        DRXSpecObject* sub = old->GetModel()->CreateFeature(kConvTestUserType, made);
        SetConvTestInputs(sub, ConvTestInputs(oldSubs[static_cast<std::size_t>(i) % oldSubs.size()]));
        replacing.emplace_back(static_cast<DRXBaseUnknown*>(sub));
        if (i < s.pairs) replaced.emplace_back(static_cast<DRXBaseUnknown*>(oldSubs[i]));
      }
      newFeature = static_cast<DRXBaseUnknown*>(made);
      s.made = made;
    }
    return s.status;
  }
};

// While set, the scripted old kind lists an object that is no spec object among its results.
inline bool& ForeignResult() {
  static bool foreign = false;
  return foreign;
}

// The scripted old kind's results are carried by its sub-features.
class ConvTestOldResults : public DRXExtension<BLXIResultDescription> {
 public:
  using DRXExtension<BLXIResultDescription>::DRXExtension;
  HRESULT GetResultTypeDescription(DRXUnicodeString& description) override {
    description = DRXUnicodeString("Surface");
    return S_OK;
  }
  HRESULT MayResultBeMultidimensional(int& may) override {
    may = 1;
    return S_OK;
  }
  HRESULT GetListOfResultObjects(BLXListOfSpecObj& results, int) override {
    results.clear();
    for (DRXSpecObject* c : dynamic_cast<DRXSpecObject*>(GetExtendedObject()->GetImpl())->GetChildren())
      results.emplace_back(static_cast<DRXBaseUnknown*>(c));
    if (ForeignResult()) results.emplace_back(DRXAdopt(new DRXBaseUnknown()));
    return S_OK;
  }
};

inline bool RegisterConversionTestTypes() {
  static const bool done = [] {
    DRXRegisterLateType(kConvTestUserType);
    DRXRegisterLateType(kConvTestOldType);
    DRXDictionary::Register(kConvTestUserType, IID_DRXIBuild,
                            [](DRXBaseUnknown* e) -> DRXBaseUnknown* { return new ConvTestUserBuild(e); });
    DRXDictionary::Register(kConvTestOldType, IID_DRXIBuild,
                            [](DRXBaseUnknown* e) -> DRXBaseUnknown* { return new ConvTestUserBuild(e); });
    DRXDictionary::Register(kConvTestOldType, IID_BLXIResultDescription,
                            [](DRXBaseUnknown* e) -> DRXBaseUnknown* { return new ConvTestOldResults(e); });
    DRXDictionary::Register(kConvTestOldType, IID_BLXIConvertToNewFeature,
                            [](DRXBaseUnknown* e) -> DRXBaseUnknown* { return new ConvTestScriptedConversion(e); });
    return true;
  }();
  return done;
}

// A part with three doubly curved datum faces (40, 45 and 50 mm wide).
struct ConversionPart : Part {
  ConversionPart() {
    RegisterConversionTestTypes();
    datums.push_back(Datum());
    for (int k = 1; k <= 2; ++k) {
      DRXBody* body = Document()->AddBody("Datum" + std::to_string(k + 1));
      body->AddMember(KorBrTest_make_shell(DoublyCurvedFace(40.0 + 5.0 * k, 6.0)));
      datums.push_back(Model()->CreateDatum(body));
    }
  }
  // A user feature on the inputs given, updated.
  DRXSpecObject* NewUser(const std::vector<DRXSpecObject*>& inputs) const {
    DRXSpecObject* user = Model()->CreateFeature(kConvTestUserType, nullptr);
    SetConvTestInputs(user, inputs);
    user->Update();
    return user;
  }
  // An old feature of the scripted kind on the first datum, with `subs` sub-features
  // (one on each datum in turn), updated.
  DRXSpecObject* NewScriptedOld(int subs) const {
    DRXSpecObject* old = Model()->CreateFeature(kConvTestOldType, nullptr);
    SetConvTestInputs(old, {datums[0]});
    for (int i = 0; i < subs; ++i) {
      DRXSpecObject* sub = Model()->CreateFeature(kConvTestUserType, old);
      SetConvTestInputs(sub, {datums[static_cast<std::size_t>(i) % datums.size()]});
    }
    old->Update();
    for (DRXSpecObject* c : old->GetChildren()) c->Update();
    return old;
  }
  std::vector<DRXSpecObject*> datums;
};

// The largest distance between two results sampled on a 9 x 9 grid of the
// first one's parameters, measured to the second by its own closest points.
inline double ResultDistance(const DRXSpecObject* a, const DRXSpecObject* b) {
  const KorCgSurface* sa = FirstSurface(a->GetResult());
  const KorCgSurface* sb = FirstSurface(b->GetResult());
  if (!sa || !sb) return 1e300;
  return KorCgTest_offset_deviation(
             *sa, *sb, sb->uv_min(), sb->uv_max(), [](const KorUVPar&) { return 0.0; }, 9)
      .deviation;
}

inline int IndexIn(const std::vector<DRXSpecObject*>& list, const DRXSpecObject* object) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == object) return static_cast<int>(i);
  return -1;
}

inline std::vector<std::string> WarningNames() {
  std::vector<std::string> names;
  for (const BLXWarningDialog::Shown& s : BLXWarningDialog::GetShown()) names.push_back(s.name);
  return names;
}

}  // namespace BLXFeatureConversionTest
