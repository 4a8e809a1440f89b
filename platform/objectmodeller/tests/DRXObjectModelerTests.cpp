// Sessions, document services and objects of late type "blix".
#include <gtest/gtest.h>

#include "DRXError.h"
#include "DRXErrorContext.h"
#include "DRXObjectModelerTestSupport.h"
#include "KorBrTestShapes.h"

namespace {

// A session for the life of the test.
struct OMTestsSession {
  DRXSession* session = nullptr;
  // Creating the session makes it the current one, which opening a document needs. Tests therefore
  // declare this object before their first OpenDocument, unless they test its absence.
  OMTestsSession() { EXPECT_EQ(Create_Session("OMTests", session), 0); }
  ~OMTestsSession() {
    // Runs even after a failed assertion. A session left behind would make the next Create_Session
    // under this name return 1.
    Delete_Session("OMTests", 0, 0);
    // A failure armed by a test and not used up would otherwise strike a later one.
    DRXOMClearFailures();
  }
};

// Returns the path of the written part. The file lives as long as the caller's folder object.
std::string WriteCubePart(const OMTestsFolder& folder) {
  DRXDocument document("Cube part");
  document.AddBody("Cube")->AddMember(KorBrTest_make_unit_cube());
  std::string message;
  EXPECT_TRUE(DRXWritePartFile(document, folder.Path("cube.DRXPart").c_str(), message)) << message;
  return folder.Path("cube.DRXPart");
}

TEST(DRXSessions, NamedSessionsAreCreatedOnceAndDeleted) {
  DRXSession* s = nullptr;
  ASSERT_EQ(Create_Session("S1", s), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(DRXGetCurrentSession(), s);
  DRXSession* again = nullptr;
  // A name in use gives code 1 and leaves the pointer null, so the caller never receives the
  // existing session by mistake.
  EXPECT_EQ(Create_Session("S1", again), 1);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(Create_Session("", again), 1);
  EXPECT_EQ(Delete_Session("S1", 0, 0), 0);
  EXPECT_EQ(Delete_Session("S1", 0, 0), 1);
  EXPECT_EQ(DRXGetCurrentSession(), nullptr);
  // The armed failure hits the next creation and gives code 2, distinct from the 1 of a refused
  // name. No session S2 arises, so none is deleted.
  DRXOMFailNext(DRXOMFailPoint::CreateSession);
  EXPECT_EQ(Create_Session("S2", again), 2);
  EXPECT_EQ(again, nullptr);
}

TEST(DRXDocumentServices, OpenSaveAndRemoveAPart) {
  OMTestsFolder folder;
  OMTestsSession session;
  const std::string path = WriteCubePart(folder);
  DRXDocument* document = nullptr;
  ASSERT_EQ(DRXDocumentServices::OpenDocument(DRXUnicodeString(path), document, false), S_OK)
      << DRXDocumentServices::GetLastMessage();
  ASSERT_NE(document, nullptr);
  // Opening adds the document to the current session, and Remove below takes the count back to 0.
  EXPECT_EQ(session.session->GetDocumentCount(), 1);
  EXPECT_EQ(DRXDocumentServices::SaveAs(document, DRXUnicodeString(folder.Path("cube.blix")), "blix", true), S_OK);
  EXPECT_EQ(DRXDocumentServices::SaveAs(document, DRXUnicodeString(folder.Path("x")), "STEP", true), E_FAIL);
  EXPECT_EQ(DRXDocumentServices::Remove(document, 1), S_OK);
  EXPECT_EQ(session.session->GetDocumentCount(), 0);
}

TEST(DRXDocumentServices, OpeningWithoutSessionOrOfTheOtherKindFails) {
  OMTestsFolder folder;
  const std::string path = WriteCubePart(folder);
  DRXDocument* document = nullptr;
  EXPECT_EQ(DRXDocumentServices::OpenDocument(DRXUnicodeString(path), document, false), E_FAIL);
  // Created midway on purpose: the same file fails to open before this line and opens after it, so
  // the session is what made the difference.
  OMTestsSession session;
  DRXDocument* part = nullptr;
  ASSERT_EQ(DRXDocumentServices::OpenDocument(DRXUnicodeString(path), part, false), S_OK);
  ASSERT_EQ(DRXDocumentServices::SaveAs(part, DRXUnicodeString(folder.Path("m.blix")), "blix", true), S_OK);
  // The file is valid but of the other kind. OpenDocument reads parts, so a model is refused and
  // the pointer stays null.
  EXPECT_EQ(DRXDocumentServices::OpenDocument(DRXUnicodeString(folder.Path("m.blix")), document, false), E_FAIL);
  EXPECT_EQ(document, nullptr);
  EXPECT_NE(DRXDocumentServices::GetLastMessage().find("not a DRXPart"), std::string::npos);
}

TEST(DRXDocumentServices, SwitchesFailOrRaiseAHostError) {
  OMTestsFolder folder;
  OMTestsSession session;
  const std::string path = WriteCubePart(folder);
  DRXDocument* document = nullptr;
  DRXOMFailNext(DRXOMFailPoint::OpenDocument);
  EXPECT_EQ(DRXDocumentServices::OpenDocument(DRXUnicodeString(path), document, false), E_FAIL);
  DRXOMFailNext(DRXOMFailPoint::RaiseInOpen);
  DRXXHContext context;
  // A raised host error does not return a result code. The context catches it, Run returns false,
  // and the error object is then fetched and released by the test.
  EXPECT_FALSE(context.Run([&] { DRXDocumentServices::OpenDocument(DRXUnicodeString(path), document, false); }));
  DRXBaseUnknown* error = context.GetError();
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->IsAKindOf("DRXError"));
  error->Release();
  // Both armed failures were used up by one call each, so the same open now succeeds.
  ASSERT_EQ(DRXDocumentServices::OpenDocument(DRXUnicodeString(path), document, false), S_OK);
  DRXOMFailNext(DRXOMFailPoint::SaveAs);
  EXPECT_EQ(DRXDocumentServices::SaveAs(document, DRXUnicodeString(folder.Path("a.blix")), "blix", true), E_FAIL);
}

TEST(DRXObjectBlix, LoadsAModelAndYieldsItsDocumentThatStaysInTheSession) {
  OMTestsFolder folder;
  OMTestsSession session;
  DRXDocument part("P");
  part.AddBody("Face")->AddMember(KorBrTest_make_bicubic_face());
  std::string message;
  ASSERT_TRUE(DRXWriteModelFile(part, folder.Path("p.blix").c_str(), message)) << message;
  auto* object = new DRXObject("blix");
  {
    // The interface holders live in an inner block, so they are gone before the object is released
    // below.
    DRXIPersistent_var persistent(object);
    DRXIEditor_var editor(object);
    ASSERT_TRUE(persistent);
    ASSERT_TRUE(editor);
    // A failed load leaves the object usable: the next call loads a real file through the same
    // interface.
    EXPECT_EQ(persistent->LoadFile(folder.Path("nothing.blix").c_str(), 1), E_FAIL);
    ASSERT_EQ(persistent->LoadFile(folder.Path("p.blix").c_str(), 1), S_OK);
    DRXModelEditor* modelEditor = editor->GetEditor();
    ASSERT_NE(modelEditor, nullptr);
    DRXDocument* model = modelEditor->GetDocument();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetBodies().size(), 1u);
    EXPECT_EQ(model->GetBodies()[0]->GetName(), "Face");
    OMTestsExpectSameSamples(OMTestsSampleBody(*part.GetBodies()[0]), OMTestsSampleBody(*model->GetBodies()[0]));
  }
  object->Release();
  EXPECT_EQ(session.session->GetDocumentCount(), 1);  // kept until the session ends
}

TEST(DRXObjectBlix, OtherLateTypesAnswerNoPersistence) {
  auto* object = new DRXObject("NotBlix");
  DRXIPersistent_var persistent(object);
  EXPECT_FALSE(persistent);
  object->Release();
  // With this failure armed, even a "blix" object answers no persistence, just like an unknown
  // late type.
  DRXOMFailNext(DRXOMFailPoint::BlixInterfaces);
  auto* refused = new DRXObject("blix");
  DRXIPersistent_var none(refused);
  EXPECT_FALSE(none);
  refused->Release();
  // This test has no OMTestsSession to clear the failure points at its end, so it does so itself.
  DRXOMClearFailures();
}

}  // namespace
