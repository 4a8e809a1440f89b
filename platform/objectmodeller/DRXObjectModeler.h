// The host object modeller stand-in: named sessions, part documents of named
// bodies (each body a kernel container), the document services that open and
// save them, and the objects of late type "blix" through which the product's
// model files are read.
//
// File kinds (both this build's own, both text):
//   "DRXPart"  a part document: a header naming the document and its bodies,
//              then the bodies' geometry in the kernel exchange format
//                DRXPart 1
//                document <name>
//                body <member count> <name>
//                member <kind>                (one line per member, in order)
//                model <line count>           (only for a document with a part
//                <part model lines>            model: DRXPartModel.h)
//                geometry
//                <exchange-format records of every member, in order>
//   "blix"     a product model file: a keyed header block, then the objects'
//              geometry in the exchange format (the layout of saved-operator files)
//                text(blix){
//                format 1
//                root <root node name>
//                object <kind> <name>         (one line per object, in order)
//                }text
//                <exchange-format records of every object, in order>
// Kinds: "curve", "surface", "face", "wire", "shell". Names are one line of
// text (no line break). Geometry is written and read only through the
// exchange format (BLIXutl). A file of the other kind, a truncated file, an
// entity that is not valid, or counts that do not match are refused with a
// message (GetLastMessage). Files are written beside their target and renamed
// over it, so a failed save leaves no partial file.
//
// Exchange options: the product's reader and writer ask the options provider
// (DRXSetModelExchangeOptionsProvider; without one every kind is imported and
// exported and wires and shells are joined):
//   import: curves, surfaces, faces, wires, shells are imported when their flag is set;
//           wire mapping 0 join (all wires in one body "Wires"), 1 a body per wire,
//           2 split (a body per edge, "<wire>.<k>", each a wire of that edge);
//           shell mapping 0 join (one body "Shells"), 1 a body per shell,
//           2 split (a body per face, "<shell>.<k>");
//           a curve, surface or face object gives a body of its own name.
//   export: a body of one member gives an object named after the body, a body
//           of n members objects "<body>.<k>" (k from 1); curves and wires are
//           written when the curve flag is set, surfaces, faces and shells when
//           the surface flag is set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DRXBaseUnknown.h"
#include "DRXObjectModelerExport.h"
#include "DRXString.h"
#include "DRXUnicodeString.h"

#define DRX_GUID(name, text) DRX_OBJECT_MODELER_API DRX_GUID_DECLARE(name, text)
#include "DRXObjectModelerIdentifiers.def"
#undef DRX_GUID

class KorBrContainer;
class KorBrEntity;
class KorCgEntity;
class DRXDomain;
class DRXSession;
class DRXPartModel;

// One named body: a kernel container of its members (owned), seen by the host
// as domains and cells (DRXTopology.h).
class DRX_OBJECT_MODELER_API DRXBody {
 public:
  explicit DRXBody(std::string name);
  ~DRXBody();
  DRXBody(const DRXBody&) = delete;
  DRXBody& operator=(const DRXBody&) = delete;
  const std::string& GetName() const noexcept { return name_; }
  KorBrContainer* GetContainer() const noexcept { return container_; }
  // Adds an entity (the container takes a counted reference); false for null.
  bool AddMember(KorCgEntity* entity);
  // Lets go of every member.
  void ClearMembers();
  // The body's shells and wires as host domains (DRXTopology.h): the count,
  // and domain i (from 1; null outside 1..count). The second argument is
  // accepted for the host's signature.
  int GetNbDomains() const;
  DRXDomain* GetDomain(int i, int mode = 0) const;

 private:
  void RefreshDomains() const;
  std::string name_;
  KorBrContainer* container_;
  mutable std::vector<const KorBrEntity*> domainSources_;
  mutable std::vector<std::unique_ptr<DRXDomain>> domains_;
};

class DRX_OBJECT_MODELER_API DRXDocument : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXDocument)
 public:
  explicit DRXDocument(std::string name);
  ~DRXDocument() override;
  const std::string& GetName() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // A new empty body kept by the document.
  DRXBody* AddBody(const std::string& name);
  const std::vector<std::unique_ptr<DRXBody>>& GetBodies() const noexcept { return bodies_; }
  DRXSession* GetSession() const noexcept { return session_; }
  // Keeps an entity alive as long as the document (everything a reader read,
  // also what no body holds: curves on surfaces refer to their surfaces
  // without owning them).
  void Keep(KorCgEntity* entity);

 private:
  friend class DRXSession;
  friend DRX_OBJECT_MODELER_API DRXPartModel* DRXGetPartModel(DRXDocument* document);
  friend struct DRXPartModelIO;
  DRXPartModel* model_ = nullptr;  // owned; made on first use (DRXPartModel.h)
  std::string name_;
  KorBrContainer* kept_;  // owned
  std::vector<std::unique_ptr<DRXBody>> bodies_;
  DRXSession* session_ = nullptr;
};

class DRX_OBJECT_MODELER_API DRXSession {
 public:
  explicit DRXSession(std::string name) : name_(std::move(name)) {}
  ~DRXSession();
  const std::string& GetName() const noexcept { return name_; }
  // The session keeps one reference to each of its documents.
  void AddDocument(DRXDocument* document);
  // Drops the session's reference; false when the document is not in this session.
  bool RemoveDocument(DRXDocument* document);
  int GetDocumentCount() const noexcept { return static_cast<int>(documents_.size()); }

 private:
  std::string name_;
  std::vector<DRXDocument*> documents_;
};

// 0 and the new session (which becomes the current one), or 1 when a session
// of that name exists or the name is empty, 2 when the switch says so.
DRX_OBJECT_MODELER_API int Create_Session(const char* name, DRXSession*& session);
// 0 when the named session was deleted with its documents, 1 when there is none.
DRX_OBJECT_MODELER_API int Delete_Session(const char* name, int, int);
// The session documents are opened in (the last one created), or null.
DRX_OBJECT_MODELER_API DRXSession* DRXGetCurrentSession();

class DRX_OBJECT_MODELER_API DRXDocumentServices {
 public:
  // Opens a part document into the current session: 0 and the document (the
  // session's; no reference for the caller), or E_FAIL (document null).
  static HRESULT OpenDocument(const DRXUnicodeString& path, DRXDocument*& document, bool readOnly);
  // Saves the document as "DRXPart" or "blix": 0, or E_FAIL.
  static HRESULT SaveAs(DRXDocument* document, const DRXUnicodeString& path, const char* type, bool overwrite);
  // Removes the document from its session: 0, or E_FAIL.
  static HRESULT Remove(DRXDocument* document, int mode);
  // Why the last failed operation failed.
  static const std::string& GetLastMessage();
};

// ---- objects of late type "blix" ----------------------------------------------------

// An object-modeller object of a given late type; the dictionary serves its
// interfaces. It may hold the document it was loaded into (one reference).
class DRX_OBJECT_MODELER_API DRXObject : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXObject)
 public:
  explicit DRXObject(const char* lateType, const char* secondName = nullptr);
  ~DRXObject() override;
  const char* GetInstanceLateType() const override { return lateType_.c_str(); }
  DRXDocument* GetDocument() const noexcept { return document_; }
  void SetDocument(DRXDocument* document);

 private:
  std::string lateType_;
  DRXDocument* document_ = nullptr;
};

class DRX_OBJECT_MODELER_API DRXIPersistent : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIPersistent)
 public:
  // Loads the object from a file: 0, or E_FAIL.
  virtual HRESULT LoadFile(const char* path, int flags) = 0;
};
DRX_DECLARE_HANDLE(DRXIPersistent)

// What the editor interface yields: the editor of the loaded model.
class DRX_OBJECT_MODELER_API DRXModelEditor {
 public:
  explicit DRXModelEditor(DRXObject* object) : object_(object) {}
  // The loaded model, or null before a successful load.
  DRXDocument* GetDocument() const;

 private:
  DRXObject* object_;
};

class DRX_OBJECT_MODELER_API DRXIEditor : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIEditor)
 public:
  // The object's editor (owned by the object), or null.
  virtual DRXModelEditor* GetEditor() = 0;
};
DRX_DECLARE_HANDLE(DRXIEditor)

// ---- exchange options of the product's reader and writer --------------------------

struct DRXModelExchangeOptions {
  bool importCurves = true, importSurfaces = true, importFaces = true, importWires = true, importShells = true;
  int wireMapping = 0;   // 0 join, 1 a body per wire, 2 a body per edge
  int shellMapping = 0;  // 0 join, 1 a body per shell, 2 a body per face
  bool exportCurves = true, exportSurfaces = true;
};
using DRXModelExchangeOptionsProvider = DRXModelExchangeOptions (*)();
// Installs the provider asked at every read and write (null: the defaults);
// answers the previous one.
DRX_OBJECT_MODELER_API DRXModelExchangeOptionsProvider
DRXSetModelExchangeOptionsProvider(DRXModelExchangeOptionsProvider provider);
DRX_OBJECT_MODELER_API DRXModelExchangeOptions DRXGetModelExchangeOptions();

// Reads and writes of the two file kinds (used by the services; tests and
// tools call them directly). Readers: a new document (one reference for the
// caller) or null with the reason in `message`.
DRX_OBJECT_MODELER_API DRXDocument* DRXReadPartFile(const char* path, std::string& message);
DRX_OBJECT_MODELER_API bool DRXWritePartFile(const DRXDocument& document, const char* path, std::string& message);
DRX_OBJECT_MODELER_API DRXDocument* DRXReadModelFile(const char* path, std::string& message);
DRX_OBJECT_MODELER_API bool DRXWriteModelFile(const DRXDocument& document, const char* path, std::string& message);
// The kind of an entity as written in the headers, or "" for another entity.
DRX_OBJECT_MODELER_API const char* DRXEntityKind(const KorCgEntity* entity);

// ---- test switches --------------------------------------------------------------------

enum class DRXOMFailPoint {
  CreateSession,       // Create_Session answers 2
  OpenDocument,        // OpenDocument fails
  SaveAs,              // SaveAs fails
  RaiseInOpen,         // OpenDocument raises a DRXError
  RaiseInSaveAs,       // SaveAs raises a DRXError
  BlixInterfaces,      // a "blix" object answers neither DRXIPersistent nor DRXIEditor
  BlixEditor,          // DRXIEditor yields no editor
  GSMAddInput,         // a multi-selection refuses to add an input
  GSMRemoveInput,      // a multi-selection refuses to remove an input
  GSMBuild,            // a multi-selection manager builds nothing
  GSMCreateManager,    // DRXGSMCreateMultiSelManager makes no manager
  RaiseInUpdate,       // DRXSpecObject::Update raises a DRXError ("UpdateFailed")
  RaiseOtherInUpdate,  // DRXSpecObject::Update raises an object that is no host error
  NoLifeCycle,         // the next object asked answers no LifeCycleObject
  NoProceduralView,    // the next object asked answers no DRXIGSMProceduralView
  Count
};
// The call at `point` after `successes` further calls fails once.
DRX_OBJECT_MODELER_API void DRXOMFailNext(DRXOMFailPoint point, int successes = 0);
DRX_OBJECT_MODELER_API void DRXOMClearFailures();
// True when the switch at `point` fires now (used by the modeller's own services).
DRX_OBJECT_MODELER_API bool DRXOMShouldFail(DRXOMFailPoint point);
