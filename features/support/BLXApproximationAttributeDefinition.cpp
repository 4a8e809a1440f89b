// The approximation and cell-restructuring components and their map functions.
#include "BLXApproximationAttributeDefinition.h"

#include <functional>
#include <vector>

namespace {
// One field: its attribute record, how to read it from and write it to the parameters.
template <class Params, class Value, class Record>
struct Field {
  // Table hands out the address of this record, so a Field must not move or be copied elsewhere
  // once its table has been built.
  Record record;
  std::function<Value(const Params&)> get;
  // Map calls this with the value it has read from the feature.
  std::function<void(Params&, Value)> set;
};

using A = BLXApproximationParameters;
using C = BLXCellRestructuringParameters;
// Default-constructed parameters supply the attribute defaults, so a default changed in the
// parameter class changes here as well. The field tables read these objects on their first call
// and must not be asked for before this file's globals are initialised.
const A kA;
const C kC;

// Getter and setter are passed as separate names because the boolean accessors follow no common
// pattern, such as IsBezierSingleCellsHandledBySpecializedOperator with its Set counterpart.
#define BOOL_FIELD(P, k, name, getter, setter)                                                                    \
  {                                                                                                               \
    BLXBoolAttributeDefData(name, 1, k.getter(), nullptr, 0, -1, nullptr), [](const P& p) { return p.getter(); }, \
        [](P& p, bool v) { p.setter(v); }                                                                         \
  }
// The accessor names are pasted together as Get and Set plus the field, so both must exist under
// exactly that name. The getter's value is cast to int, and the setter has to accept a plain int.
#define INT_FIELD(P, k, name, field)                                                                      \
  {                                                                                                       \
    BLXIntAttributeDefData(name, 1, k.Get##field(), nullptr, -1, nullptr),                                \
        [](const P& p) { return static_cast<int>(p.Get##field()); }, [](P& p, int v) { p.Set##field(v); } \
  }
// Same pasting as for the ints, with the double passed through unchanged.
#define DOUBLE_FIELD(P, k, name, field)                                                            \
  {                                                                                                \
    BLXDoubleAttributeDefData(name, 1, k.Get##field()), [](const P& p) { return p.Get##field(); }, \
        [](P& p, double v) { p.Set##field(v); }                                                    \
  }

// The position in the list is the attribute index and must match BLXApproximationAttributes::Bool.
// Stored data is found by that index, so a field put in the middle would make existing values land
// in the wrong one. The vector is allocated on first use and not freed, which keeps the record
// addresses valid until the process ends.
std::vector<Field<A, bool, BLXBoolAttributeDefData>>& ABools() {
  static auto* fields = new std::vector<Field<A, bool, BLXBoolAttributeDefData>>{
      BOOL_FIELD(A, kA, "ApproxEnabled", GetApproxEnabled, SetApproxEnabled),
      BOOL_FIELD(A, kA, "ToleranceEnabled", GetToleranceEnabled, SetToleranceEnabled),
      BOOL_FIELD(A, kA, "UseSmoothing", GetUseSmoothing, SetUseSmoothing),
      BOOL_FIELD(A, kA, "UseMultFromDesiredContinuityForInitialBspline",
                 GetUseMultFromDesiredContinuityForInitialBspline, SetUseMultFromDesiredContinuityForInitialBspline),
      BOOL_FIELD(A, kA, "LimitPostMatchingToG0Deviation", GetLimitPostMatchingToG0Deviation,
                 SetLimitPostMatchingToG0Deviation)};
  return *fields;
}
// Same order as BLXApproximationAttributes::Int, for example MinOrderU at 0, ApproximationMode at
// 8 and TransitionQuality at 16. The names may differ: entry 13 is called
// AdditionalMeasuringParameters in the enum.
std::vector<Field<A, int, BLXIntAttributeDefData>>& AInts() {
  static auto* fields = new std::vector<Field<A, int, BLXIntAttributeDefData>>{
      INT_FIELD(A, kA, "MinOrderU", MinOrderU),
      INT_FIELD(A, kA, "MaxOrderU", MaxOrderU),
      INT_FIELD(A, kA, "MinOrderV", MinOrderV),
      INT_FIELD(A, kA, "MaxOrderV", MaxOrderV),
      INT_FIELD(A, kA, "MinSegmentsU", MinSegmentsU),
      INT_FIELD(A, kA, "MaxSegmentsU", MaxSegmentsU),
      INT_FIELD(A, kA, "MinSegmentsV", MinSegmentsV),
      INT_FIELD(A, kA, "MaxSegmentsV", MaxSegmentsV),
      INT_FIELD(A, kA, "ApproximationMode", ApproximationMode),
      INT_FIELD(A, kA, "ModificationPreference", ModificationPreference),
      INT_FIELD(A, kA, "RefineStrategy", RefineStrategy),
      INT_FIELD(A, kA, "RemoveSegmentStrategy", RemoveSegmentStrategy),
      INT_FIELD(A, kA, "DesiredContinuity", DesiredContinuity),
      INT_FIELD(A, kA, "NumberOfAdditionalMeasuringParameters", NumberOfAdditionalMeasuringParameters),
      INT_FIELD(A, kA, "CellFusionType", CellFusionType),
      INT_FIELD(A, kA, "BodyTypeOfFusedCells", BodyTypeOfFusedCells),
      INT_FIELD(A, kA, "TransitionQuality", TransitionQuality)};
  return *fields;
}
// Same order as BLXApproximationAttributes::Double, from Tolerance at 0 to G3AngleTolerance at 6.
std::vector<Field<A, double, BLXDoubleAttributeDefData>>& ADoubles() {
  static auto* fields = new std::vector<Field<A, double, BLXDoubleAttributeDefData>>{
      DOUBLE_FIELD(A, kA, "Tolerance", Tolerance),
      DOUBLE_FIELD(A, kA, "Precision", Precision),
      DOUBLE_FIELD(A, kA, "Smoothing", Smoothing),
      DOUBLE_FIELD(A, kA, "G0LengthTolerance", G0LengthTolerance),
      DOUBLE_FIELD(A, kA, "G1AngleTolerance", G1AngleTolerance),
      DOUBLE_FIELD(A, kA, "G2RelativeTolerance", G2RelativeTolerance),
      DOUBLE_FIELD(A, kA, "G3AngleTolerance", G3AngleTolerance)};
  return *fields;
}
// Same order as BLXCellRestructuringAttributes::Bool, whose names are mostly shorter: the entry
// "SpecializedInsteadOfGenericOperator" is SpecializedInsteadOfGeneric, index 3, and the last one
// is PartialWireReductionFix, index 11.
std::vector<Field<C, bool, BLXBoolAttributeDefData>>& CBools() {
  static auto* fields = new std::vector<Field<C, bool, BLXBoolAttributeDefData>>{
      BOOL_FIELD(C, kC, "CellRestructuringEnabled", GetCellRestructuringEnabled, SetCellRestructuringEnabled),
      BOOL_FIELD(C, kC, "UseReductionMaxDeviation", GetUseReductionMaxDeviation, SetUseReductionMaxDeviation),
      BOOL_FIELD(C, kC, "UseAngularCorrection", GetUseAngularCorrection, SetUseAngularCorrection),
      BOOL_FIELD(C, kC, "SpecializedInsteadOfGenericOperator", UseSpecializedInsteadOfGenericOperator,
                 SetSpecializedInsteadOfGenericOperator),
      BOOL_FIELD(C, kC, "SpecializedAndGenericOperator", UseSpecializedAndGenericOperator,
                 SetSpecializedAndGenericOperatorUsage),
      BOOL_FIELD(C, kC, "BezierSingleCellsHandledBySpecializedOperator",
                 IsBezierSingleCellsHandledBySpecializedOperator, SetBezierSingleCellsHandledBySpecializedOperator),
      BOOL_FIELD(C, kC, "AbsorptionInheritTargetQualifier", ShouldAnAbsorptionEntryInheritTargetQualifier,
                 SetAbsorptionInheritTargetQualifier),
      BOOL_FIELD(C, kC, "AllowClosedTopologyForCellReduction", GetAllowClosedTopologyForCellReduction,
                 SetAllowClosedTopologyForCellReduction),
      BOOL_FIELD(C, kC, "PropagateShellNormalFlag", GetPropagateShellNormalFlag, SetPropagateShellNormalFlag),
      BOOL_FIELD(C, kC, "AutomaticOrderIncreaseForC2", GetAutomaticOrderIncreaseForC2, SetAutomaticOrderIncreaseForC2),
      BOOL_FIELD(C, kC, "DecreaseInnerMultiplicitiesForC2", GetDecreaseInnerMultiplicitiesForC2,
                 SetDecreaseInnerMultiplicitiesForC2),
      BOOL_FIELD(C, kC, "ApplyBugfixForPartialWireReduction", GetApplyBugfixForPartialWireReduction,
                 SetApplyBugfixForPartialWireReduction)};
  return *fields;
}
// A single entry, index 0, kept as a table so that Map and Table treat it like the others.
std::vector<Field<C, int, BLXIntAttributeDefData>>& CInts() {
  static auto* fields =
      new std::vector<Field<C, int, BLXIntAttributeDefData>>{INT_FIELD(C, kC, "RestructuringType", RestructuringType)};
  return *fields;
}
std::vector<Field<C, double, BLXDoubleAttributeDefData>>& CDoubles() {
  static auto* fields = new std::vector<Field<C, double, BLXDoubleAttributeDefData>>{
      DOUBLE_FIELD(C, kC, "ReductionDeviationTolerance", ReductionDeviationTolerance),
      DOUBLE_FIELD(C, kC, "ReductionAngularCorrection", ReductionAngularCorrection)};
  return *fields;
}

// Builds the array of record pointers that the framework expects from a field table. The static
// inside exists once per type of Fields, not once per vector. This works because the six tables
// differ in parameter or value type; a second vector of an existing type would silently get the
// first one's array.
template <class Fields>
const BLXAttributeDefData* const* Table(Fields& fields) {
  // Filled on the first call and reused afterwards, so fields appended to the vector later would
  // not appear, and growing the vector would leave these pointers dangling.
  static std::vector<const BLXAttributeDefData*> table = [&] {
    std::vector<const BLXAttributeDefData*> t;
    for (auto& f : fields) t.push_back(&f.record);
    return t;
  }();
  // The array carries no length; callers must take it from the matching count method.
  return table.data();
}
}  // namespace

// The count comes from the same vector as the array, so the two cannot drift apart. The version
// arguments are ignored: every version reports the full set of fields.
int BLXApproximationAttributeDefinition::n_bool_attributes(short, short) const {
  return static_cast<int>(ABools().size());
}
const BLXAttributeDefData* const* BLXApproximationAttributeDefinition::bool_attribute_data_as_array(short,
                                                                                                    short) const {
  return Table(ABools());
}
// Counts AInts, the vector behind int_attribute_data_as_array below.
int BLXApproximationAttributeDefinition::n_int_attributes(short, short) const {
  return static_cast<int>(AInts().size());
}
const BLXAttributeDefData* const* BLXApproximationAttributeDefinition::int_attribute_data_as_array(short, short) const {
  return Table(AInts());
}
int BLXApproximationAttributeDefinition::n_double_attributes(short, short) const {
  return static_cast<int>(ADoubles().size());
}
// The pointers stay valid for the life of the process, so callers may keep them but must not free
// them.
const BLXAttributeDefData* const* BLXApproximationAttributeDefinition::double_attribute_data_as_array(short,
                                                                                                      short) const {
  return Table(ADoubles());
}
// The cell-restructuring methods work as the approximation ones do, over their own three tables
// and again for every version alike.
int BLXCellRestructuringAttributeDefinition::n_bool_attributes(short, short) const {
  return static_cast<int>(CBools().size());
}
const BLXAttributeDefData* const* BLXCellRestructuringAttributeDefinition::bool_attribute_data_as_array(short,
                                                                                                        short) const {
  return Table(CBools());
}
int BLXCellRestructuringAttributeDefinition::n_int_attributes(short, short) const {
  return static_cast<int>(CInts().size());
}
const BLXAttributeDefData* const* BLXCellRestructuringAttributeDefinition::int_attribute_data_as_array(short,
                                                                                                       short) const {
  return Table(CInts());
}
// An index from 0 up to this count, exclusive, is valid in the array returned below.
int BLXCellRestructuringAttributeDefinition::n_double_attributes(short, short) const {
  return static_cast<int>(CDoubles().size());
}
const BLXAttributeDefData* const* BLXCellRestructuringAttributeDefinition::double_attribute_data_as_array(short,
                                                                                                          short) const {
  return Table(CDoubles());
}

namespace {
// Copies one component of a feature into a parameter object: the loop index serves as attribute
// index and as position in the field table. The first failing read ends it with that read's code,
// and fields set before it keep their new values. If int 2 fails, for example, the bools and ints
// 0 and 1 are already changed, so a caller should not use p after a failure.
template <class Params, class BoolFields, class IntFields, class DoubleFields>
HRESULT Map(BLXIAttributeAccess* feature, const GUID& component, Params& p, BoolFields& bools, IntFields& ints,
            DoubleFields& doubles) {
  // Checked before p is touched, so a null feature leaves the parameters as they were.
  if (!feature) return E_FAIL;
  for (std::size_t i = 0; i < bools.size(); ++i) {
    unsigned char v = 0;
    // The component key is passed along because indices start at 0 in every component.
    const HRESULT hr = feature->GetBoolAttrib(static_cast<int>(i), v, &component);
    if (FAILED(hr)) return hr;
    // The attribute interface delivers bools as unsigned char; any nonzero value counts as true.
    bools[i].set(p, v != 0);
  }
  for (std::size_t i = 0; i < ints.size(); ++i) {
    int v = 0;
    const HRESULT hr = feature->GetIntAttrib(static_cast<int>(i), v, &component);
    if (FAILED(hr)) return hr;
    ints[i].set(p, v);
  }
  // Doubles go over as read, with no unit conversion or range check here.
  for (std::size_t i = 0; i < doubles.size(); ++i) {
    double v = 0.0;
    const HRESULT hr = feature->GetDoubleAttrib(static_cast<int>(i), v, &component);
    if (FAILED(hr)) return hr;
    doubles[i].set(p, v);
  }
  return S_OK;
}
}  // namespace

// The key must belong to the same component as the tables: int 8 under this key, for example, ends
// up in SetApproximationMode.
HRESULT BLXApproximationMapToTopOperator(BLXIAttributeAccess* feature, BLXApproximationParameters& parameters) {
  return Map(feature, IID_BLXIApproximation, parameters, ABools(), AInts(), ADoubles());
}

// Same mapping for the restructuring component; fields absent from its tables keep the value the
// caller gave them.
HRESULT BLXCellRestructuringMapToTopOperator(BLXIAttributeAccess* feature, BLXCellRestructuringParameters& parameters) {
  return Map(feature, IID_BLXICellRestructuring, parameters, CBools(), CInts(), CDoubles());
}

// ---- cell-fusion extension

namespace {
// Used to write the angle defaults in degrees while the records hold radians.
constexpr double kCellFusionPi = 3.14159265358979323846;
const BLXParmAttributeDefData kFusionG0("G0Tolerance", 1, BLX_ParmLength, 0.01, true, false);
// Half a degree, about 0.00873 rad.
const BLXParmAttributeDefData kFusionG1("G1Tolerance", 1, BLX_ParmAngle, kCellFusionPi * 0.5 / 180.0, true, false);
// A plain number in percent, so 5.0 stands for five percent and not for a factor.
const BLXParmAttributeDefData kFusionG2("G2Tolerance", 1, BLX_ParmReal, 5.0, true, false);
// Fifteen degrees, about 0.262 rad.
const BLXParmAttributeDefData kFusionG3("G3Tolerance", 1, BLX_ParmAngle, kCellFusionPi * 15.0 / 180.0, true, false);
const BLXIntAttributeDefData kFusionType("CellFusionType", 1, 0, nullptr, -1, nullptr);
const BLXIntAttributeDefData kFusionBodyType("BodyTypeOfFusedCells", 1, 0, nullptr, -1, nullptr);
// The order gives the parameter index, G0 at 0 to G3 at 3. The class declares the count as a
// literal 4, so an entry added here needs that number changed too.
const BLXAttributeDefData* const kFusionParms[] = {&kFusionG0, &kFusionG1, &kFusionG2, &kFusionG3};
// Likewise tied to a literal count, 2, in the class declaration.
const BLXAttributeDefData* const kFusionInts[] = {&kFusionType, &kFusionBodyType};
}  // namespace

// Returns the fixed array whatever the version, unlike the components above that build theirs on
// first use.
const BLXAttributeDefData* const* BLXApproximationCellFusionExtensionAttributeDefinition::int_attribute_data_as_array(
    short, short) const {
  return kFusionInts;
}
const BLXAttributeDefData* const* BLXApproximationCellFusionExtensionAttributeDefinition::parm_attribute_data_as_array(
    short, short) const {
  return kFusionParms;
}
