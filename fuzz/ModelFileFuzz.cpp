// Fuzz target of the object modeller's files: the input is read as a part
// document and as a product model file. A file that is read must be written
// again, and what is written must read back and be written as the same text
// (a document never changes by being saved and loaded).
#include <cstddef>
#include <cstdint>
#include <string>

#include "BLXFuzzSupport.h"
#include "DRXObjectModeler.h"

namespace {

struct DocumentRef {
  explicit DocumentRef(DRXDocument* d) : document(d) {}
  ~DocumentRef() {
    if (document) document->Release();
  }
  DRXDocument* document;
};

using Reader = DRXDocument* (*)(const char*, std::string&);
using Writer = bool (*)(const DRXDocument&, const char*, std::string&);

void read_write_read(const char* kind, Reader read, Writer write, const std::uint8_t* data, std::size_t size) {
  const std::string input = blx_fuzz::write_scratch(kind, data, size);
  std::string message;
  DocumentRef first(read(input.c_str(), message));
  if (!first.document) return;
  const std::string once = blx_fuzz::scratch_folder() + "/" + kind + ".once";
  if (!write(*first.document, once.c_str(), message)) blx_fuzz::broken(kind, "a document read cannot be written");
  DocumentRef second(read(once.c_str(), message));
  if (!second.document) blx_fuzz::broken(kind, "a written document does not read back");
  const std::string twice = blx_fuzz::scratch_folder() + "/" + kind + ".twice";
  if (!write(*second.document, twice.c_str(), message))
    blx_fuzz::broken(kind, "a document read back cannot be written");
  if (blx_fuzz::read_all(once) != blx_fuzz::read_all(twice))
    blx_fuzz::broken(kind, "a document written, read and written again changes its text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_write_read("part.DRXPart", &DRXReadPartFile, &DRXWritePartFile, data, size);
  read_write_read("model.blix", &DRXReadModelFile, &DRXWriteModelFile, data, size);
  return 0;
}
