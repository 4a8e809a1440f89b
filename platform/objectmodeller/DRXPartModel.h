// The part model of the object modeller: spec objects of a part document, each
// with a late type, a parent and children; one feature container per part with
// its insertion object and knowledge-parameter factory; datum objects holding
// a body of the document whose geometry can be replaced; B-rep references
// (objects standing for a face, edge or vertex of another object's geometry);
// typed attribute storage per (component, type, index) with each component's
// stored (major, minor, revision); results, update errors and the update
// itself; the part's software configuration.
//
// Choices callers rely on:
// - Spec objects are kept by the model (one reference each) and addressed by
//   an id (1, 2, ...; never reused in a model). Attributes that refer to
//   spec objects hold ids: a link to a removed or missing object reads null.
// - Update: every change (an attribute written, a datum's geometry replaced,
//   a child added or removed) stamps the object with the model's next change
//   number. A feature (an object whose late type serves DRXIBuild) is out of
//   date when it was never built, when it changed after its last build, or
//   when one of its dependencies (its build inputs, spec objects its
//   attributes refer to, its feature children) is out of date or changed
//   after it was built, transitively; a B-rep reference follows its owner.
//   Update() brings the dependencies up to date first, then calls the
//   feature's DRXIBuild::Build once. The templates of a multi-selection
//   (DRXGSMIsTemplate) are no dependency of anything, and the part's Update()
//   passes them by.
// - Cells of a geometry are numbered in one order: faces (face members, then
//   the faces of shells, in member order), edges (those of each face in loop
//   order, then those of wires; each once), vertices (start and end of each
//   edge in edge order; each once).
// - Late types of spec objects must be known (DRXRegisterLateType) before a
//   part file naming them is read; a registered validator checks each object
//   read and may refuse the file.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DRXBaseUnknown.h"
#include "DRXCkeParm.h"
#include "DRXGuid.h"
#include "DRXObjectModeler.h"
#include "DRXObjectModelerExport.h"

class DRXError;
class DRXPartModel;
class KorBrEntity;

// Attribute types of the storage: a scalar and a list form of each.
enum class DRXAttrType : int {
  Bool = 0,
  BoolList,
  Int,
  IntList,
  Double,
  DoubleList,
  String,
  StringList,
  SpecObj,
  SpecObjList,
  Parm,
  ParmList,
  Point,
  PointList,
  Vector,
  VectorList,
  Direction,
  DirectionList,
  Plane,
  PlaneList,
  Count
};
// Doubles per mathematical element: 3 for points, vectors, directions; 9 for planes.
DRX_OBJECT_MODELER_API int DRXAttrMathWidth(DRXAttrType type);

// One stored attribute value. Bools and ints are held as doubles.
struct DRXAttrValue {
  std::vector<double> numbers;
  std::vector<std::string> texts;
  std::vector<int> objects;  // spec-object ids (0: no object)
  std::vector<DRXCkeParm_var> parms;
};

struct DRXComponentVersion {
  short major = 0, minor = 0, revision = 0;
};

class DRX_OBJECT_MODELER_API DRXSpecObject : public DRXObject {
  DRX_DECLARE_CLASS(DRXSpecObject)
 public:
  enum class Kind { Container = 0, Feature = 1, Datum = 2, BRepRef = 3 };
  ~DRXSpecObject() override;

  int GetId() const noexcept { return id_; }
  Kind GetKind() const noexcept { return kind_; }
  const std::string& GetName() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The name the user gave (empty: none); aliases fall back on the name.
  const std::string& GetAliasName() const noexcept { return aliasName_; }
  void SetAliasName(std::string alias) { aliasName_ = std::move(alias); }
  // The model, null once the object was removed or the model is gone.
  DRXPartModel* GetModel() const noexcept { return model_; }
  DRXSpecObject* GetParent() const noexcept { return parent_; }
  const std::vector<DRXSpecObject*>& GetChildren() const noexcept { return children_; }
  // The feature container of the object's part (null after removal).
  DRXSpecObject* GetContainer() const;
  // Moves the object under another parent of the same model, at the end of
  // its children or in front of `before` (a child of that parent): S_OK or E_FAIL.
  HRESULT SetParent(DRXSpecObject* parent, DRXSpecObject* before = nullptr);
  // Life-cycle removal: the children first, then the object leaves its parent
  // and the model. S_OK, or E_FAIL when it was removed already or is the container.
  HRESULT Remove();
  // A father lets go of a child (mode 0): the child leaves the children but
  // stays in the model, without a parent, until it is removed. S_OK, or E_FAIL
  // when `child` is not a child of this object.
  HRESULT RemoveChild(DRXSpecObject* child, int mode);
  bool IsRemoved() const noexcept { return model_ == nullptr; }

  // ---- attributes
  // The stored value or null.
  const DRXAttrValue* FindAttribute(const GUID& component, DRXAttrType type, int index) const;
  // Stores a value and marks the object changed (unless told not to: values
  // that complete what was read, such as defaults made on first reading).
  void SetAttribute(const GUID& component, DRXAttrType type, int index, DRXAttrValue value, bool markChanged = true);
  bool RemoveAttribute(const GUID& component, DRXAttrType type, int index);
  struct AttrKey {
    GUID component;
    DRXAttrType type;
    int index;
    bool operator<(const AttrKey& o) const;
  };
  const std::map<AttrKey, DRXAttrValue>& GetAttributes() const noexcept { return attributes_; }
  // Components in the order first stored.
  bool HasComponentVersion(const GUID& component) const;
  DRXComponentVersion GetComponentVersion(const GUID& component) const;
  void SetComponentVersion(const GUID& component, DRXComponentVersion version);
  const std::vector<std::pair<GUID, DRXComponentVersion>>& GetComponentVersions() const noexcept { return versions_; }
  // The object an attribute id stands for, or null.
  DRXSpecObject* Resolve(int id) const;

  // ---- datum: the body of the document it holds
  DRXBody* GetDatumBody() const noexcept { return datumBody_; }
  // Replaces the datum's geometry by `entity` (the body takes a reference):
  // S_OK, E_FAIL for another kind of object or a null entity.
  HRESULT ReplaceGeometry(KorCgEntity* entity);

  // ---- B-rep reference
  DRXSpecObject* GetOwner() const;
  int GetCellKind() const noexcept { return cellKind_; }  // 0 face, 1 edge, 2 vertex
  int GetCellIndex() const noexcept { return cellIndex_; }
  // The cell in the owner's current geometry, or null.
  const KorBrEntity* GetCell() const;
  bool IsSameCell(const DRXSpecObject* other) const;

  // ---- geometry: a datum's body, a feature's result, a B-rep reference's
  // owner geometry; null when there is none.
  const KorBrContainer* GetGeometry() const;
  // A feature's result (taken over; null clears it).
  void SetResult(KorBrContainer* result);
  const KorBrContainer* GetResult() const noexcept { return result_; }
  // The error of the last update (taken over; null clears it).
  void SetUpdateError(DRXError* error);
  DRXError* GetUpdateError() const noexcept { return updateError_; }
  // 1 built, 0 failed, 2 never built.
  int GetResultStatus() const noexcept { return resultStatus_; }
  void SetResultStatus(int status) noexcept { resultStatus_ = status; }

  // ---- update
  void MarkChanged();
  bool IsUpToDate() const;
  // Brings the object up to date: S_OK, or E_FAIL when a build failed (the
  // builds of other objects still run). The switches RaiseInUpdate and
  // RaiseOtherInUpdate make it raise (DRXErrorContext.h) before any build.
  HRESULT Update();
  long GetChangeStamp() const noexcept { return changeStamp_; }
  long GetBuildStamp() const noexcept { return buildStamp_; }

 private:
  friend class DRXPartModel;
  friend struct DRXPartModelIO;
  DRXSpecObject(DRXPartModel* model, int id, Kind kind, const char* lateType);
  void Detach();
  long ResultStamp(std::vector<const DRXSpecObject*>& path) const;
  bool OutOfDate(std::vector<const DRXSpecObject*>& path) const;
  HRESULT UpdateCore(std::vector<const DRXSpecObject*>& path);
  void Dependencies(std::vector<DRXSpecObject*>& out) const;

  DRXPartModel* model_;
  int id_;
  Kind kind_;
  std::string name_;
  std::string aliasName_;
  DRXSpecObject* parent_ = nullptr;
  std::vector<DRXSpecObject*> children_;
  std::map<AttrKey, DRXAttrValue> attributes_;
  std::vector<std::pair<GUID, DRXComponentVersion>> versions_;
  DRXBody* datumBody_ = nullptr;
  int ownerId_ = 0, cellKind_ = 0, cellIndex_ = 0;
  KorBrContainer* result_ = nullptr;  // owned
  DRXError* updateError_ = nullptr;   // one reference
  int resultStatus_ = 2;
  long changeStamp_ = 0, buildStamp_ = 0;
};
DRX_DECLARE_HANDLE(DRXSpecObject)

// The build of a feature, served by the dictionary under the feature's late type.
class DRX_OBJECT_MODELER_API DRXIBuild : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIBuild)
 public:
  // Builds the feature: S_OK, or a failure (the update error then tells why).
  virtual HRESULT Build() = 0;
  // Appends every spec object the build reads.
  virtual HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) = 0;
};
DRX_DECLARE_HANDLE(DRXIBuild)

class DRX_OBJECT_MODELER_API DRXPartModel {
 public:
  explicit DRXPartModel(DRXDocument* document);
  ~DRXPartModel();
  DRXPartModel(const DRXPartModel&) = delete;
  DRXPartModel& operator=(const DRXPartModel&) = delete;

  DRXDocument* GetDocument() const noexcept { return document_; }
  // The part's feature container (made on first use).
  DRXSpecObject* GetContainer();
  // Where new features go: the container unless set.
  DRXSpecObject* GetInsertionObject();
  HRESULT SetInsertionObject(DRXSpecObject* object);
  // The part's knowledge-parameter factory.
  DRXCkeParmFactory* GetParmFactory() const noexcept { return parmFactory_.get(); }

  // New objects kept by the model (no reference for the caller); null for an
  // unknown late type, a parent of another model, or a missing body / owner.
  DRXSpecObject* CreateFeature(const char* lateType, DRXSpecObject* parent);
  DRXSpecObject* CreateDatum(DRXBody* body, DRXSpecObject* parent = nullptr);
  DRXSpecObject* CreateBRepReference(DRXSpecObject* owner, int cellKind, int cellIndex);
  DRXSpecObject* Find(int id) const;
  const std::vector<DRXSpecObject_var>& GetObjects() const noexcept { return objects_; }
  // The procedural view: the features of the part in the order the designer
  // sees them (the order of creation, unless a feature was placed).
  std::vector<DRXSpecObject*> GetProceduralView() const;
  // Places `object` right after (mode 1) or right before (mode 0) `reference`
  // in the procedural view: S_OK, or E_FAIL for objects of another model, the
  // same object twice or another mode.
  HRESULT PlaceInProceduralView(DRXSpecObject* object, DRXSpecObject* reference, int mode);
  // Updates every feature of the part: S_OK, or E_FAIL when one failed.
  HRESULT Update();

  // The software configuration: (component, version) in the order first stored.
  std::vector<std::pair<GUID, short>>& SoftwareConfiguration() noexcept { return configuration_; }
  // Services others attach to the part (the geometry factory, ...), by name.
  DRXBaseUnknown* GetAttachment(const std::string& key) const;
  void SetAttachment(const std::string& key, DRXBaseUnknown* object);

  long NextStamp() noexcept { return ++stamp_; }

 private:
  friend class DRXSpecObject;
  friend struct DRXPartModelIO;
  DRXSpecObject* Add(int id, DRXSpecObject::Kind kind, const char* lateType, DRXSpecObject* parent);
  void Forget(DRXSpecObject* object);

  DRXDocument* document_;  // the owner
  std::vector<DRXSpecObject_var> objects_;
  int nextId_ = 1;
  long stamp_ = 0;
  int containerId_ = 0, insertionId_ = 0;
  DRXCkeParmFactory_var parmFactory_;
  std::vector<std::pair<GUID, short>> configuration_;
  std::map<std::string, DRX_var<DRXBaseUnknown>> attachments_;
};

// The part model of a document (made on first use), or null for null.
DRX_OBJECT_MODELER_API DRXPartModel* DRXGetPartModel(DRXDocument* document);

// Late types of spec objects: a validator may refuse an object read from a
// file (false, with the reason in `message`).
using DRXSpecObjectValidator = bool (*)(const DRXSpecObject& object, std::string& message);
DRX_OBJECT_MODELER_API bool DRXRegisterLateType(const char* lateType, DRXSpecObjectValidator validator = nullptr);
DRX_OBJECT_MODELER_API bool DRXIsLateTypeKnown(const char* lateType);
DRX_OBJECT_MODELER_API DRXSpecObjectValidator DRXGetLateTypeValidator(const char* lateType);

// The cells of a geometry in the model's order (see above).
DRX_OBJECT_MODELER_API void DRXListCells(const KorBrContainer* geometry, int cellKind,
                                         std::vector<const KorBrEntity*>& cells);

// Reads and writes of the part model as lines of a "DRXPart" file's header
// (used by the part-file reader and writer). Lines:
//   software <component> <version>
//   container <id> <insertion id>
//   object <id> <kind 0..3> <parent id or 0> <result status> <late type>
//   name <text>                               (the object's name)
//   alias <text>                              (the name the user gave)
//   datum <body index>                        (0-based, in document order)
//   brep <owner id> <cell kind> <cell index>
//   version <component> <major> <minor> <revision>
//   attr <component> <type> <index> <count> <numbers ...>
//   attrobj <component> <type> <index> <count> <ids ...>
//   attrtext <component> <type> <index> <count>, then per text: text <text>
//   attrparm <component> <type> <index> <count>, then per parameter:
//     parm <type name> <hidden> <value> <has manipulator>
//          [<low> <low code> <high> <high code> <current step> <step count> <steps ...>] <name>
//   end                                       (closes an object)
// Numbers are written with "%.17g" in the "C" locale; a non-finite number,
// an unknown late type or type, a count above the line, a link to a missing
// object or body, a repeated id, or a validator's refusal refuses the file.
struct DRX_OBJECT_MODELER_API DRXPartModelIO {
  static void Write(const DRXDocument& document, std::vector<std::string>& lines);
  static bool Read(DRXDocument& document, const std::vector<std::string>& lines, std::string& message);
};
