// The host object modeller stand-in: sessions, documents, document services
// and objects of late type "blix".
#include "DRXObjectModeler.h"

#include <algorithm>
#include <array>
#include <map>

#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXError.h"
#include "DRXErrorContext.h"
#include "DRXPartModel.h"
#include "DRXTopology.h"
#include "KorBrContainer.h"

// Keeps the named sessions and the current one, opens, saves and removes documents, and lets blix
// objects load model files through interfaces the dictionary creates. A document is reference
// counted: a reader hands it over with one reference, the session adds its own, and the reader's
// is then released. Failures come back as codes, with the reason of a document or load failure in
// one shared message that a later failure overwrites. Switches checked at the start of a service
// make a chosen call fail or raise.
#define DRX_GUID(name, text) DRX_OBJECT_MODELER_API DRX_GUID_DEFINE(name, text)
#include "DRXObjectModelerIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_CLASS(DRXDocument, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(DRXObject, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIPersistent, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIEditor, DRXBaseUnknown)

namespace {

struct Switch {
  bool armed = false;
  int successes = 0;
};
std::array<Switch, static_cast<std::size_t>(DRXOMFailPoint::Count)> switches;

// With successes = 2 the first two calls count 2, 1, 0 and pass, the third fires and disarms the
// switch, and the fourth passes again. Asking uses up a count, so ask once per operation.
bool ShouldFail(DRXOMFailPoint point) {
  Switch& s = switches[static_cast<std::size_t>(point)];
  if (!s.armed) return false;
  if (s.successes > 0) {
    --s.successes;
    return false;
  }
  s.armed = false;
  return true;
}

// The map is allocated once and not deleted, so no session is destroyed at program exit; sessions
// end through Delete_Session.
std::map<std::string, std::unique_ptr<DRXSession>>& Sessions() {
  static auto* sessions = new std::map<std::string, std::unique_ptr<DRXSession>>;
  return *sessions;
}
// Borrowed: the map in Sessions() owns the session, so this must be moved before its entry is
// erased.
DRXSession* current = nullptr;
std::string lastMessage;

DRXModelExchangeOptionsProvider optionsProvider = nullptr;

// Raises the host error of a failed service, as the host does.
[[noreturn]] void RaiseServiceError(const char* key, const std::string& path) {
  auto* error = new DRXError(key, "DRXObjectModeler");
  const DRXUnicodeString parameter(path);
  error->SetNLSParameters(1, &parameter);
  DRXRaise(error);
}

}  // namespace

// ---- bodies, documents, sessions

DRXBody::DRXBody(std::string name) : name_(std::move(name)), container_(new KorBrContainer()) {}

DRXBody::~DRXBody() {
  KorBr_destroy_container(container_);
}

bool DRXBody::AddMember(KorCgEntity* entity) {
  return entity && container_->add_member(entity).ok();
}

void DRXBody::ClearMembers() {
  container_->clear();
}

DRXDocument::DRXDocument(std::string name) : name_(std::move(name)), kept_(new KorBrContainer()) {}

// Bodies first: what they hold may refer to kept entities.
DRXDocument::~DRXDocument() {
  delete model_;  // its datums refer to the bodies
  bodies_.clear();
  KorBr_destroy_container(kept_);
}

// The membership test keeps an entity that is handed in twice from being added twice.
void DRXDocument::Keep(KorCgEntity* entity) {
  if (entity && !kept_->is_member(entity)) kept_->add_member(entity);
}

// Bodies are held by pointer, so the returned address stays valid when the vector grows with later
// bodies.
DRXBody* DRXDocument::AddBody(const std::string& name) {
  bodies_.push_back(std::make_unique<DRXBody>(name));
  return bodies_.back().get();
}

DRXSession::~DRXSession() {
  for (DRXDocument* d : documents_) {
    // Another holder may keep the document alive after the session, so its back pointer is cleared
    // first. Release may destroy the document, so nothing touches it afterwards.
    d->session_ = nullptr;
    d->Release();
  }
}

void DRXSession::AddDocument(DRXDocument* document) {
  if (!document) return;
  document->AddRef();
  document->session_ = this;
  documents_.push_back(document);
}

bool DRXSession::RemoveDocument(DRXDocument* document) {
  // The search compares addresses before anything is read from the document, so null or a document
  // of another session simply gives false.
  auto it = std::find(documents_.begin(), documents_.end(), document);
  if (it == documents_.end()) return false;
  documents_.erase(it);
  document->session_ = nullptr;
  document->Release();
  return true;
}

int Create_Session(const char* name, DRXSession*& session) {
  session = nullptr;
  if (ShouldFail(DRXOMFailPoint::CreateSession)) return 2;
  // An empty name and a name already in use get the same answer, and the current session stays as
  // it was.
  if (!name || !*name || Sessions().count(name)) return 1;
  auto created = std::make_unique<DRXSession>(name);
  session = created.get();
  Sessions().emplace(name, std::move(created));
  current = session;
  return 0;
}

int Delete_Session(const char* name, int, int) {
  if (!name) return 1;
  auto it = Sessions().find(name);
  if (it == Sessions().end()) return 1;
  // Compared before the erase, which destroys the session together with its references to
  // documents.
  if (current == it->second.get()) current = nullptr;
  Sessions().erase(it);
  // The first session in name order takes over: with "a", "b" and "c", deleting the current "c"
  // makes "a" current. Deleting a session that is not current changes nothing here.
  if (!current && !Sessions().empty()) current = Sessions().begin()->second.get();
  return 0;
}

DRXSession* DRXGetCurrentSession() {
  return current;
}

// ---- document services

HRESULT DRXDocumentServices::OpenDocument(const DRXUnicodeString& path, DRXDocument*& document, bool) {
  document = nullptr;
  if (ShouldFail(DRXOMFailPoint::RaiseInOpen)) RaiseServiceError("OpenFailed", path.str());
  if (ShouldFail(DRXOMFailPoint::OpenDocument)) {
    lastMessage = "cannot open " + path.str() + ": refused";
    return E_FAIL;
  }
  if (!current) {
    lastMessage = "cannot open " + path.str() + ": no session";
    return E_FAIL;
  }
  std::string message;
  DRXDocument* read = DRXReadPartFile(path.str().c_str(), message);
  if (!read) {
    lastMessage = "cannot open " + path.str() + ": " + message;
    return E_FAIL;
  }
  current->AddDocument(read);
  // The count goes from 1 (reader) to 2 (session) and back to 1, so the pointer handed out lives
  // as long as the session keeps the document.
  read->Release();
  document = read;
  return S_OK;
}

HRESULT DRXDocumentServices::SaveAs(DRXDocument* document, const DRXUnicodeString& path, const char* type, bool) {
  if (ShouldFail(DRXOMFailPoint::RaiseInSaveAs)) RaiseServiceError("SaveFailed", path.str());
  if (ShouldFail(DRXOMFailPoint::SaveAs)) {
    lastMessage = "cannot save " + path.str() + ": refused";
    return E_FAIL;
  }
  if (!document || !type) {
    lastMessage = "cannot save: no document or type";
    return E_FAIL;
  }
  const std::string t(type);
  std::string message;
  bool ok = false;
  if (t == "DRXPart")
    ok = DRXWritePartFile(*document, path.str().c_str(), message);
  else if (t == "blix")
    ok = DRXWriteModelFile(*document, path.str().c_str(), message);
  else
    message = "unknown document type " + t;
  // A success leaves the earlier message in place, so the message means something only after a
  // failure.
  if (!ok) lastMessage = "cannot save " + path.str() + ": " + message;
  return ok ? S_OK : E_FAIL;
}

HRESULT DRXDocumentServices::Remove(DRXDocument* document, int) {
  if (!document || !document->GetSession()) return E_FAIL;
  // This may drop the last reference, so a caller that goes on using the document needs one of its
  // own.
  return document->GetSession()->RemoveDocument(document) ? S_OK : E_FAIL;
}

const std::string& DRXDocumentServices::GetLastMessage() {
  return lastMessage;
}

// ---- "blix" objects

DRXObject::DRXObject(const char* lateType, const char*) : lateType_(lateType ? lateType : "") {}

DRXObject::~DRXObject() {
  SetDocument(nullptr);
}

void DRXObject::SetDocument(DRXDocument* document) {
  // The new reference is taken before the old one is dropped; otherwise setting the same document
  // again could destroy it in between.
  if (document) document->AddRef();
  if (document_) document_->Release();
  document_ = document;
}

DRXDocument* DRXModelEditor::GetDocument() const {
  return object_ ? object_->GetDocument() : nullptr;
}

namespace {

class BlixPersistent : public DRXExtension<DRXIPersistent> {
 public:
  using DRXExtension<DRXIPersistent>::DRXExtension;
  HRESULT LoadFile(const char* path, int) override {
    std::string message;
    DRXDocument* model = DRXReadModelFile(path, message);
    if (!model) {
      lastMessage = std::string("cannot load ") + (path ? path : "") + ": " + message;
      return E_FAIL;
    }
    // The loaded model joins the current session and stays there until it ends.
    if (current) current->AddDocument(model);
    // The cast holds because BlixServed lets this extension be created for a DRXObject only. A
    // second load replaces the object's reference to the earlier model.
    static_cast<DRXObject*>(GetExtendedObject())->SetDocument(model);
    model->Release();
    return S_OK;
  }
};

// The editor is a member of the extension and must not be deleted by callers. It looks up the
// object's document at each call, so an editor fetched before LoadFile sees the model afterwards.
class BlixEditor : public DRXExtension<DRXIEditor> {
 public:
  explicit BlixEditor(DRXBaseUnknown* extended)
      : DRXExtension<DRXIEditor>(extended), editor_(static_cast<DRXObject*>(extended)) {}
  DRXModelEditor* GetEditor() override { return ShouldFail(DRXOMFailPoint::BlixEditor) ? nullptr : &editor_; }

 private:
  DRXModelEditor editor_;
};

bool BlixServed(DRXBaseUnknown* extended) {
  // The switch is asked last, so a request for an unsuitable object does not use up one of its
  // counts.
  return extended && dynamic_cast<DRXObject*>(extended) && !ShouldFail(DRXOMFailPoint::BlixInterfaces);
}

DRXBaseUnknown* CreateBlixPersistent(DRXBaseUnknown* extended) {
  return BlixServed(extended) ? DRXNew<BlixPersistent>(extended) : nullptr;
}
DRXBaseUnknown* CreateBlixEditor(DRXBaseUnknown* extended) {
  return extended && dynamic_cast<DRXObject*>(extended) ? DRXNew<BlixEditor>(extended) : nullptr;
}

}  // namespace

DRXFillDictionaryText("blix", DRXIPersistent, CreateBlixPersistent)
    DRXFillDictionaryText("blix", DRXIEditor, CreateBlixEditor)

    // ---- options and switches

    DRXModelExchangeOptionsProvider DRXSetModelExchangeOptionsProvider(DRXModelExchangeOptionsProvider provider) {
  return std::exchange(optionsProvider, provider);
}

DRXModelExchangeOptions DRXGetModelExchangeOptions() {
  return optionsProvider ? optionsProvider() : DRXModelExchangeOptions();
}

void DRXOMFailNext(DRXOMFailPoint point, int successes) {
  const auto i = static_cast<std::size_t>(point);
  if (i >= switches.size()) return;
  // A negative count disarms the switch, and 0 makes the very next call fail.
  switches[i].armed = successes >= 0;
  switches[i].successes = successes;
}

void DRXOMClearFailures() {
  for (Switch& s : switches) s = Switch();
}

bool DRXOMShouldFail(DRXOMFailPoint point) {
  return ShouldFail(point);
}
