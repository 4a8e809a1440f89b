// The preparation features: definitions, feature classes, builds and their
// registration.
#include "BLXPrepareFeatures.h"

#include <map>
#include <numeric>

#include "BLXErrors.h"
#include "BLXFeatureModelFrame.h"
#include "BLXKorBody.h"
#include "DRXPartModel.h"
#include "KorArray.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"

namespace {
constexpr double kPreparePi = 3.14159265358979323846;
const int kPrepareCurveTypes[] = {4};
const int kPrepareSurfaceTypes[] = {5};

const BLXSpecObjectListAttributeDefData kInputCurves("InputCurves", 0, kPrepareCurveTypes, 1, nullptr, 0, -1, nullptr,
                                                     0, nullptr, 0, nullptr);
const BLXBoolAttributeDefData kJoinCurves("JoinCurves", 1, false, nullptr, 0, -1, nullptr);
const BLXAttributeDefData kCurveOrder("CurveOrder", 0);
const BLXAttributeDefData kCurveSenses("CurveSenses", 0);
const BLXAttributeDefData kContinuities("Continuities", 1);
const BLXParmAttributeDefData kGapTolerance("GapTolerance", 1, BLX_ParmLength, 0.001, true, false);
// Angles are held in radians: kPreparePi * 0.5 / 180 is about 0.0087266, half a degree.
const BLXParmAttributeDefData kAngleTolerance("AngleTolerance", 1, BLX_ParmAngle, kPreparePi * 0.5 / 180.0, true,
                                              false);
// The position of an entry in these arrays is the attribute index that the constants of the header
// use: CurveSenses is 1 there, so kCurveSenses must stay second in kPrepareCurvesIntLists. The
// accessors return bare pointers, so the n_..._attributes counts in the header must match the
// array lengths. A new entry needs its array, its count and its constant changed together.
const BLXAttributeDefData* const kPrepareCurvesLists[] = {&kInputCurves};
const BLXAttributeDefData* const kPrepareCurvesBools[] = {&kJoinCurves};
const BLXAttributeDefData* const kPrepareCurvesIntLists[] = {&kCurveOrder, &kCurveSenses, &kContinuities};
const BLXAttributeDefData* const kPrepareCurvesParms[] = {&kGapTolerance, &kAngleTolerance};

const BLXSpecObjectListAttributeDefData kInputSurfaces("InputSurfaces", 0, kPrepareSurfaceTypes, 1, nullptr, 0, -1,
                                                       nullptr, 0, nullptr, 0, nullptr);
const BLXIntAttributeDefData kFaceCount("FaceCount", 0, 0, nullptr, -1, nullptr);
const BLXIntAttributeDefData kShellCount("ShellCount", 0, 0, nullptr, -1, nullptr);
const BLXParmAttributeDefData kG0Tolerance("G0Tolerance", 1, BLX_ParmLength, 0.001, true, false);
const BLXAttributeDefData* const kPrepareSurfacesLists[] = {&kInputSurfaces};
const BLXAttributeDefData* const kPrepareSurfacesInts[] = {&kFaceCount, &kShellCount};
const BLXAttributeDefData* const kPrepareSurfacesParms[] = {&kG0Tolerance};

// Both the array and its single component are allocated anew on each call and pass to the caller
// of GetComponents through its out parameter; nothing here keeps or frees them.
BLXFeatureAttributeDefinitionComponent** PrepareComponents(const GUID* key, BLXFeatureAttributeDefinition* definition) {
  auto** components = new BLXFeatureAttributeDefinitionComponent*[1];
  components[0] = new BLXFeatureAttributeDefinitionComponent(key, definition, 0);
  return components;
}

// The cells of a kind (0 faces, 1 edges) an input stands for: a B-rep
// reference's cell when it is of that kind, else those of its geometry.
void PrepareInputCells(DRXBaseUnknown* input, int kind, std::vector<const KorBrEntity*>& cells) {
  // Cleared before any return, so an input without a spec object gives an empty list, which both
  // builds take as an unusable input.
  cells.clear();
  DRXSpecObject* spec = BLXGetSpecObject(input);
  if (!spec) return;
  // A B-rep reference never falls through to its geometry. One to a face, asked for edges (kind
  // 1), leaves the list empty, as does one without a cell, because dynamic_cast of a null pointer
  // gives null.
  if (spec->GetKind() == DRXSpecObject::Kind::BRepRef) {
    const KorBrEntity* cell = spec->GetCell();
    if ((kind == 0 && dynamic_cast<const KorBrFace*>(cell)) || (kind == 1 && dynamic_cast<const KorBrEdge*>(cell)))
      cells.push_back(cell);
    return;
  }
  DRXListCells(spec->GetGeometry(), kind, cells);
}

// Serves both features because InputCurves and InputSurfaces are each spec-object list 0; moving
// either index breaks this literal. It appends without clearing, adds nothing when the list cannot
// be read, and skips entries without a spec object.
void AppendPrepareInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) {
  BLXIAttributeAccess_var access(feature);
  BLXListOfSpecObj objects;
  if (!access || FAILED(access->GetListOfSpecObjAttrib(0, objects, nullptr, BLXIAttributeAccess::BLX_Objects))) return;
  for (const DRXBaseUnknown_var& o : objects)
    if (DRXSpecObject* spec = BLXGetSpecObject(o)) inputs.push_back(spec);
}

// Union-find over face indices.
int PrepareRoot(std::vector<int>& parent, int i) {
  // Each step points a node at its grandparent, which shortens later walks without changing the
  // root. With parent {0, 0, 1, 2} and i = 3, parent[3] becomes 1 and i moves to 1, then parent[1]
  // stays 0 and i moves to 0, the root returned.
  while (parent[static_cast<std::size_t>(i)] != i) {
    parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
    i = parent[static_cast<std::size_t>(i)];
  }
  return i;
}
}  // namespace

// ---- definitions

const BLXAttributeDefData* const* BLXPrepareCurvesAttributeDefinition::listofspecobj_attribute_data_as_array(
    short, short) const {
  // The two short arguments are ignored here and in the accessors below, so the same table comes
  // back whatever is asked for.
  return kPrepareCurvesLists;
}
const BLXAttributeDefData* const* BLXPrepareCurvesAttributeDefinition::bool_attribute_data_as_array(short,
                                                                                                    short) const {
  return kPrepareCurvesBools;
}
const BLXAttributeDefData* const* BLXPrepareCurvesAttributeDefinition::listofint_attribute_data_as_array(short,
                                                                                                         short) const {
  return kPrepareCurvesIntLists;
}
const BLXAttributeDefData* const* BLXPrepareCurvesAttributeDefinition::parm_attribute_data_as_array(short,
                                                                                                    short) const {
  return kPrepareCurvesParms;
}
const BLXAttributeDefData* const* BLXPrepareSurfacesAttributeDefinition::listofspecobj_attribute_data_as_array(
    short, short) const {
  return kPrepareSurfacesLists;
}
const BLXAttributeDefData* const* BLXPrepareSurfacesAttributeDefinition::int_attribute_data_as_array(short,
                                                                                                     short) const {
  return kPrepareSurfacesInts;
}
const BLXAttributeDefData* const* BLXPrepareSurfacesAttributeDefinition::parm_attribute_data_as_array(short,
                                                                                                      short) const {
  return kPrepareSurfacesParms;
}

// ---- feature classes

HRESULT BLXEPrepareCurves::GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) {
  count = 1;
  // The component is keyed by the same GUID that GetMajorComponentId returns and that the late
  // type is registered with; the three have to change together.
  components = PrepareComponents(&IID_BLXIPrepareCurves, new BLXPrepareCurvesAttributeDefinition());
  return S_OK;
}
HRESULT BLXEPrepareCurves::GetMajorComponentId(const GUID*& component) {
  component = &IID_BLXIPrepareCurves;
  return S_OK;
}
HRESULT BLXEPrepareSurfaces::GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) {
  count = 1;
  components = PrepareComponents(&IID_BLXIPrepareSurfaces, new BLXPrepareSurfacesAttributeDefinition());
  return S_OK;
}
HRESULT BLXEPrepareSurfaces::GetMajorComponentId(const GUID*& component) {
  component = &IID_BLXIPrepareSurfaces;
  return S_OK;
}

// ---- builds

DRXError* BLXEPrepareCurvesBuild::ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData*,
                                                BLXBody_var& result, void**) {
  namespace A = BLXPrepareCurvesAttributes;
  BLXIAttributeAccess_var access(feature);
  DRXGeoFactory_var factory = dynamic_cast<DRXGeoFactory*>(geoFactory);
  // Error classes are kept apart: internal error 8 for missing interfaces or attributes that
  // cannot be read or written, input error 1 for inputs that cannot be joined. A null return means
  // success.
  if (!access || !factory) return new BLXInternalError(8, -1);
  BLXListOfSpecObj inputs;
  double gap = 0.0;
  if (FAILED(access->GetListOfSpecObjAttrib(A::InputCurves, inputs, nullptr, BLXIAttributeAccess::BLX_Objects)) ||
      FAILED(access->GetParmAttrib(A::GapTolerance, gap, nullptr)))
    return new BLXInternalError(8, -1);
  // Every curve over its edge's range, with the input it came from.
  KorArray<KorCgCurve*> curves;
  // Keyed by the address of the cloned curve, so a wire edge can be traced back to its input after
  // joining has reordered the curves.
  std::map<const KorCgCurve*, int> origin;
  bool usable = true;
  for (std::size_t i = 0; i < inputs.size() && usable; ++i) {
    std::vector<const KorBrEntity*> edges;
    PrepareInputCells(inputs[i], 1, edges);
    // One input without edges fails the whole build; it is not skipped.
    if (edges.empty()) usable = false;
    for (const KorBrEntity* cell : edges) {
      auto* edge = static_cast<const KorBrEdge*>(cell);
      bool reversed = false;
      const KorCgCurve* geometry = edge->geometry(&reversed);
      KorCgCurve* curve = geometry ? geometry->clone() : nullptr;
      // The clone is trimmed or extended only when its range differs from the edge's. If that
      // fails it is deleted at once, since it is not yet in curves and the cleanup further down
      // would miss it.
      if (curve && !(curve->range() == edge->range()) && !curve->trim_extend(edge->range()).ok()) {
        delete curve;
        curve = nullptr;
      }
      // Reached with null for an edge without geometry, a failed clone or a failed trim. The break
      // leaves only the inner loop; usable ends the outer one.
      if (!curve) {
        usable = false;
        break;
      }
      // The value is the input's position, not the curve's: if input 0 has two edges and input 1
      // has one, the three clones map to 0, 0 and 1.
      origin[curve] = static_cast<int>(i);
      curves.append(curve);
    }
  }
  KorArray<KorBrWire*> wires;
  if (usable && !curves.empty()) usable = KorBr_CreateWires(curves, wires, gap, 1).ok();
  // An empty input list also ends here, because no curve was collected and no wire creation was
  // tried.
  if (!usable || curves.empty()) {
    for (std::size_t k = 0; k < curves.size(); ++k) delete curves[k];
    return new BLXInputError(1, -1);
  }
  // From here on the wires are what gets deleted, no longer the single curves.
  if (wires.size() != 1) {
    for (std::size_t k = 0; k < wires.size(); ++k) delete wires[k];
    return new BLXInputError(1, -1);
  }
  KorBrWire* wire = wires[0];
  BLXListOfInt order, senses;
  // Both lists grow by one entry per wire edge, so equal positions describe the same edge. Order
  // {1, 0, 0} with senses {-1, 1, 1} means the wire starts with input 1 run backwards, then
  // follows two edges of input 0. An edge whose geometry is not one of the clones gets -1 in the
  // order list.
  for (std::size_t k = 0; k < wire->n_edges(); ++k) {
    const KorBrEdge* edge = wire->edge(k);
    auto found = origin.find(edge->geometry());
    order.push_back(found == origin.end() ? -1 : found->second);
    senses.push_back(KorBr_is_forward_edge(edge, wire) ? 1 : -1);
  }
  // The body creation gets its own pointer variable, so wire still holds the address for the
  // delete on failure.
  KorCgEntity* entity = wire;
  if (FAILED(BLXCreateBodyFromEntity(factory, entity, result))) {
    delete wire;
    return new BLXInternalError(8, -1);
  }
  // Written only after the body was made; a build that fails earlier leaves the lists of the
  // previous run in place.
  if (FAILED(access->SetListOfIntAttrib(A::CurveOrder, order, nullptr)) ||
      FAILED(access->SetListOfIntAttrib(A::CurveSenses, senses, nullptr)))
    return new BLXInternalError(8, -1);
  return nullptr;
}

HRESULT BLXEPrepareCurvesBuild::ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) {
  AppendPrepareInputs(feature, inputs);
  return S_OK;
}

// Clones the faces of all inputs, sews the clones, groups them by shared edges with a union-find,
// makes one shell per group in a container and turns that into the result body. The counts are
// written last, so a build that fails before then leaves FaceCount and ShellCount as they were.
DRXError* BLXEPrepareSurfacesBuild::ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData*,
                                                  BLXBody_var& result, void**) {
  namespace A = BLXPrepareSurfacesAttributes;
  BLXIAttributeAccess_var access(feature);
  DRXGeoFactory_var factory = dynamic_cast<DRXGeoFactory*>(geoFactory);
  if (!access || !factory) return new BLXInternalError(8, -1);
  BLXListOfSpecObj inputs;
  double tolerance = 0.0;
  if (FAILED(access->GetListOfSpecObjAttrib(A::InputSurfaces, inputs, nullptr, BLXIAttributeAccess::BLX_Objects)) ||
      FAILED(access->GetParmAttrib(A::G0Tolerance, tolerance, nullptr)))
    return new BLXInternalError(8, -1);
  KorArray<KorBrFace*> faces;
  bool usable = !inputs.empty();
  for (const DRXBaseUnknown_var& input : inputs) {
    std::vector<const KorBrEntity*> cells;
    PrepareInputCells(input, 0, cells);
    // As with curves, a single input without faces fails the build, but the loop runs on; the
    // clones gathered so far are deleted below.
    if (cells.empty()) usable = false;
    for (const KorBrEntity* cell : cells)
      if (KorBrFace* copy = static_cast<const KorBrFace*>(cell)->clone()) faces.append(copy);
  }
  auto dropFaces = [&faces](std::size_t from) {
    for (std::size_t k = from; k < faces.size(); ++k) delete faces[k];
  };
  if (!usable || faces.empty()) {
    dropFaces(0);
    return new BLXInputError(1, -1);
  }
  // Sew first, then one shell per group of faces that share an edge.
  KorBr_sew_faces(faces, tolerance, 5);
  // Every face starts as its own group. Edges are compared by address, so two faces join only if
  // they hold the same KorBrEdge object, which is why sewing has to come first.
  std::vector<int> parent(faces.size());
  std::iota(parent.begin(), parent.end(), 0);
  std::map<const KorBrEdge*, int> firstUse;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    KorArray<KorBrEdge*> edges;
    faces[f]->get_edges(edges);
    for (std::size_t e = 0; e < edges.size(); ++e) {
      // emplace keeps the first face that used an edge, and each later user is joined to that
      // face's group. An edge listed twice by one face joins its group to itself, which changes
      // nothing.
      auto [at, inserted] = firstUse.emplace(edges[e], static_cast<int>(f));
      if (!inserted)
        parent[static_cast<std::size_t>(PrepareRoot(parent, static_cast<int>(f)))] = PrepareRoot(parent, at->second);
    }
  }
  std::map<int, KorArray<KorBrFace*>> groups;
  // Keeps the groups in the order of their first face, which the map, sorted by root, would not.
  // If face 3 shares edges with 0 and then with 2, the parents become parent[3] = 0 and parent[0]
  // = 2. With face 1 alone the order is {2, 1}, while the map would give 1 first.
  std::vector<int> groupOrder;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const int root = PrepareRoot(parent, static_cast<int>(f));
    if (!groups.count(root)) groupOrder.push_back(root);
    groups[root].append(faces[f]);
  }
  KorBrShellOptions options;
  // The sewing tolerance is used again for making the shells.
  options.tolerance = tolerance;
  auto* container = new KorBtContainer();
  bool made = true;
  for (int root : groupOrder) {
    KorBrShell* shell = nullptr;
    // After the first failure made is false, so no further shell is tried and the loop only goes
    // on to free the faces of the remaining groups.
    if (!made || !KorBr_CreateShell(groups[root], shell, &options).ok() || !shell) {
      // The faces of a group no shell took over stay here; those of the
      // shells made go with the container.
      for (std::size_t k = 0; k < groups[root].size(); ++k) delete groups[root][k];
      made = false;
      continue;
    }
    container->add_member(shell);
  }
  if (!made) {
    delete container;
    return new BLXInputError(1, -1);
  }
  // A second variable goes into the call, so container keeps the address for the delete if body
  // creation fails.
  KorBtContainer* taken = container;
  if (FAILED(BLXCreateBodyFromContainer(factory, taken, result))) {
    delete container;
    return new BLXInternalError(8, -1);
  }
  // With three faces of which 0 and 2 share an edge, this stores FaceCount 3 and ShellCount 2.
  if (FAILED(access->SetIntAttrib(A::FaceCount, static_cast<int>(faces.size()), nullptr)) ||
      FAILED(access->SetIntAttrib(A::ShellCount, static_cast<int>(groupOrder.size()), nullptr)))
    return new BLXInternalError(8, -1);
  return nullptr;
}

HRESULT BLXEPrepareSurfacesBuild::ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) {
  AppendPrepareInputs(feature, inputs);
  return S_OK;
}

// ---- registration

namespace {
// Key and key must name the same interface: the type selects the component key view, the GUID is
// what that view and the late type are registered under. The three extensions are registered
// before the late type itself.
template <class Key>
bool RegisterPrepareType(const char* lateType, const GUID& key, DRXCreator feature, DRXCreator build) {
  BLXRegisterFeatureExtension(lateType, IID_BLXIAttributeAccess, feature);
  BLXRegisterFeatureExtension(lateType, key, BLXCreateExtension<BLXComponentKeyView<Key>>);
  BLXRegisterFeatureExtension(lateType, IID_DRXIBuild, build);
  return BLXRegisterFeatureLateType(lateType, key);
}
}  // namespace

bool BLXRegisterPrepareFeatures() {
  // The static initialiser runs once per process, and later calls return the stored result,
  // including a false one. The && means the surfaces type is registered only if the curves type
  // succeeded.
  static const bool registered =
      RegisterPrepareType<BLXIPrepareCurves>("BLXPrepareCurvesLT", IID_BLXIPrepareCurves,
                                             BLXCreateExtension<BLXEPrepareCurves>,
                                             BLXCreateExtension<BLXEPrepareCurvesBuild>) &&
      RegisterPrepareType<BLXIPrepareSurfaces>("BLXPrepareSurfacesLT", IID_BLXIPrepareSurfaces,
                                               BLXCreateExtension<BLXEPrepareSurfaces>,
                                               BLXCreateExtension<BLXEPrepareSurfacesBuild>);
  return registered;
}
