// The registrations of every parameter kind of the library, in one unit so
// that their order is fixed by this file whatever order the linker gives the
// library's objects: the 3D kinds, the built-in kinds, the eleven
// enumerations, and the model kinds last (their creator also accepts leading
// parts of type names, so it must be asked after every exact name).
#include "KorUtl3dParameter.h"
#include "KorUtlBuiltinParameter.h"
#include "KorUtlEnumParameter.h"
#include "KorUtlModelParameter.h"

namespace {
const KorUtlParameterFactory kRegisterPoint(&KorUtl3dParameter<Kor3dPoint>::create_instance);
const KorUtlParameterFactory kRegisterVector(&KorUtl3dParameter<Kor3dVector>::create_instance);
const KorUtlParameterFactory kRegisterDirection(&KorUtl3dParameter<Kor3dDirection>::create_instance);
const KorUtlParameterFactory kRegisterLine(&KorUtl3dParameter<Kor3dLine>::create_instance);

const KorUtlParameterFactory kRegisterBool(&KorUtlBoolParameter::create_instance);
const KorUtlParameterFactory kRegisterInt(&KorUtlIntParameter::create_instance);
const KorUtlParameterFactory kRegisterDouble(&KorUtlDoubleParameter::create_instance);
const KorUtlParameterFactory kRegisterIntArray(&KorUtlIntArrayParameter::create_instance);

const KorUtlParameterFactory kRegisterRemoveSegmentStrategy(
    &KorUtlEnumParameter<KorSb::RemoveSegmentStrategy>::create_instance);
const KorUtlParameterFactory kRegisterCellFusionType(&KorUtlEnumParameter<KorAp::CellFusionType>::create_instance);
const KorUtlParameterFactory kRegisterTransitionQualityDevType(
    &KorUtlEnumParameter<KorAp::TransitionQualityDevType>::create_instance);
const KorUtlParameterFactory kRegisterApTransitionQuality(
    &KorUtlEnumParameter<KorAp::TransitionQuality>::create_instance);
const KorUtlParameterFactory kRegisterRefineStrategy(&KorUtlEnumParameter<KorAp::RefineStrategy>::create_instance);
const KorUtlParameterFactory kRegisterCgTransitionQuality(
    &KorUtlEnumParameter<KorCg::TransitionQuality>::create_instance);
const KorUtlParameterFactory kRegisterSideIndicator(&KorUtlEnumParameter<KorGt::SideIndicator>::create_instance);
const KorUtlParameterFactory kRegisterOperatorMode(&KorUtlEnumParameter<KorGt::OperatorMode>::create_instance);
const KorUtlParameterFactory kRegisterBetteringStrategy(
    &KorUtlEnumParameter<KorGtApproximationOptions::BetteringStrategy>::create_instance);
const KorUtlParameterFactory kRegisterWireExtendType(&KorUtlEnumParameter<KorBt::WireExtendType>::create_instance);
const KorUtlParameterFactory kRegisterWireContinuationType(
    &KorUtlEnumParameter<KorBt::WireContinuationType>::create_instance);

const KorUtlParameterFactory kRegisterModel(&KorUtl_create_model_parameter);
}  // namespace
