// Part documents ("DRXPart") and product model files ("blix"): headers, the
// geometry through the exchange format, and the exchange options applied.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DRXObjectModeler.h"
#include "DRXPartModel.h"
#include "KorArray.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorBtCopyFactory.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorMap.h"
#include "KorString.h"
#include "KorXUtilities.h"

namespace {

// Both formats keep names apart from shapes: header lines give each entity's kind in order, and
// KorXUtilities carries the entities themselves in one container. A reader collects the entities
// through ReadEntities and hands them out again kind by kind as it walks the header, so the
// writers must add header lines and container members in the same order. The writers finish their
// checks on names and members first and only then let WriteFile open a file. Import and export
// options apply to model files only; a part document stores every body. A failure gives null or
// false with the reason in `message`.
constexpr const char* kPartHeader = "DRXPart 1";
constexpr const char* kModelSection = "blix";
constexpr const char* kModelFormat = "format 1";
constexpr std::size_t kMaxLine = 4096;
constexpr long kMaxEntries = 100000;  // bodies, members or objects of one file

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One line without its end; false at the end of the file or for a line above kMaxLine.
bool ReadLine(std::FILE* f, std::string& line) {
  // A blank line is returned as true with empty text, and a last line without a newline still
  // counts. Files are opened in binary mode, so a carriage return stays in the line and makes an
  // exact comparison with a header fail.
  line.clear();
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\n') return true;
    if (line.size() >= kMaxLine) return false;
    line += static_cast<char>(c);
  }
  return !line.empty();
}

bool ValidName(const std::string& name) {
  // Names stand at the end of a header line, so a line break inside one would split the line. The
  // 64 characters held back leave room for what precedes the name: "body ", a count and a blank
  // stay well below that, so the whole line fits in kMaxLine.
  return !name.empty() && name.size() < kMaxLine - 64 && name.find_first_of("\r\n") == std::string::npos;
}

// A number of at most 9 digits from the start of `text`; the rest after one blank.
bool SplitCount(const std::string& text, long& count, std::string& rest) {
  std::size_t i = 0;
  while (i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9') ++i;
  // "12 Left wing" gives 12 and "Left wing", and "12" alone gives an empty rest. With ten digits
  // the scan stops at nine and finds a digit where a blank must be, so the text is refused; at
  // most 999999999 reaches std::stol, which fits even a 32-bit long.
  if (i == 0 || (i < text.size() && text[i] != ' ')) return false;
  count = std::stol(text.substr(0, i));
  rest = i < text.size() ? text.substr(i + 1) : std::string();
  return true;
}

// Entities read, matched to the header's kinds: the k-th header entry of a
// kind takes the k-th entity of that kind in the file. The document keeps
// every entity read, also those beyond the header (the surfaces written ahead
// of a wire on them).
class ReadEntities {
 public:
  // Runs once per file, before any Take. `f` must stand where the exchange data begins: after the
  // "geometry" line of a part document, at the start of a model file. `sections` receives the
  // named text sections and may be null when the caller needs none.
  bool Read(std::FILE* f, std::string& message, KorMap<KorString, KorArray<KorString>>* sections,
            DRXDocument& document) {
    KorXUtilities::clear();
    KorBrContainer* container = nullptr;
    // The entities come back as they were written: no plane face is resized
    // to the others.
    const KorResult r = KorXUtilities::read_KorBrContainer(f, container, sections, false);
    KorXUtilities::clear();
    if (container) {
      // The entities go to the document before the result is tested, so those of a read that
      // failed halfway have an owner too. byKind_ only borrows the pointers; they are used after
      // the container is destroyed and live as long as the document keeps them.
      for (KorCgEntity* e : *container) {
        document.Keep(e);
        const char* kind = DRXEntityKind(e);
        if (*kind) byKind_[kind].push_back(e);
      }
      KorBr_destroy_container(container);
    }
    if (!r.ok()) {
      // The exchange reader's own message names what was refused.
      std::string why = r.message().c_str();
      while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
      message = why.empty() ? "the geometry does not read" : "the geometry does not read (" + why + ")";
      return false;
    }
    // Every B-rep entity of a known kind is checked, including those no header line will ask for,
    // so one invalid entity refuses the whole file. Curves and surfaces that are not KorBrEntity
    // objects pass without this check.
    for (auto& [kind, list] : byKind_)
      for (KorCgEntity* e : list)
        if (auto* br = dynamic_cast<KorBrEntity*>(e); br && !br->check_validity().ok()) {
          message = "a " + kind + " of the file is not valid";
          return false;
        }
    return true;
  }
  // The next entity of the kind, or null.
  KorCgEntity* Take(const std::string& kind) {
    // Each kind has its own cursor: for the header kinds face, wire, face the calls give the first
    // face, the first wire and the second face. A kind the file does not hold, or a misspelt one,
    // gets an empty list here and so gives null, which the readers report as missing geometry.
    auto& list = byKind_[kind];
    std::size_t& next = next_[kind];
    return next < list.size() ? list[next++] : nullptr;
  }

 private:
  std::map<std::string, std::vector<KorCgEntity*>> byKind_;
  std::map<std::string, std::size_t> next_;
};

// Writes through a temporary file renamed over the target.
template <class Body>
bool WriteFile(const char* path, std::string& message, Body body) {
  // `body` gets the open file and returns whether it succeeded; it may set `message` itself, and
  // that text is kept over the general one. The target is not touched before the rename, so a body
  // that fails leaves an existing file as it was.
  if (!path || !*path) {
    message = "no file name";
    return false;
  }
  const std::string temporary = std::string(path) + ".tmp";
  {
    File f(std::fopen(temporary.c_str(), "wb"));
    if (!f) {
      message = std::string("cannot write ") + path;
      return false;
    }
    KorXUtilities::clear();
    const bool ok = body(f.get());
    KorXUtilities::clear();
    // The bodies need not check each fprintf: the flush pushes out buffered text and ferror
    // reports an earlier failed write. The file is closed before the temporary is removed, just as
    // the inner block closes it before the rename.
    if (!ok || std::fflush(f.get()) != 0 || std::ferror(f.get())) {
      f.reset();
      std::remove(temporary.c_str());
      if (message.empty()) message = std::string("cannot write ") + path;
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path) != 0) {
    std::remove(temporary.c_str());
    message = std::string("cannot write ") + path;
    return false;
  }
  return true;
}

std::string FileBaseName(const char* path) {
  std::string name(path ? path : "");
  // The directory is cut off first, so a dot in a folder name is not taken for the extension.
  // "parts/a.b.blix" gives "a.b"; ".blix" or a null path leaves nothing and gives "model".
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return name.empty() ? std::string("model") : name;
}

// The first line of a file, to tell the kinds apart.
std::string FirstLine(std::FILE* f) {
  std::string line;
  // The result of ReadLine is ignored on purpose: an empty file or an overlong line gives text
  // that matches no header. The rewind matters because the exchange reader must see the file from
  // its first line.
  ReadLine(f, line);
  std::rewind(f);
  return line;
}

}  // namespace

// These words are written into both file formats and are the keys ReadEntities sorts by, so
// changing one makes existing files unreadable. The first matching test wins. A null entity or one
// of another class gives the empty string, never null, so callers may dereference the result.
const char* DRXEntityKind(const KorCgEntity* entity) {
  if (dynamic_cast<const KorBrShell*>(entity)) return "shell";
  if (dynamic_cast<const KorBrWire*>(entity)) return "wire";
  if (dynamic_cast<const KorBrFace*>(entity)) return "face";
  if (dynamic_cast<const KorCgSurface*>(entity)) return "surface";
  if (dynamic_cast<const KorCgCurve*>(entity)) return "curve";
  return "";
}

// ---- part documents

DRXDocument* DRXReadPartFile(const char* path, std::string& message) {
  File f(path ? std::fopen(path, "rb") : nullptr);
  if (!f) {
    message = "the file cannot be read";
    return nullptr;
  }
  std::string line;
  if (!ReadLine(f.get(), line) || line != kPartHeader) {
    message =
        line.rfind("text(blix)", 0) == 0 ? "a blix model file is not a DRXPart document" : "not a DRXPart document";
    return nullptr;
  }
  if (!ReadLine(f.get(), line) || line.rfind("document ", 0) != 0 || !ValidName(line.substr(9))) {
    message = "the document line is missing";
    return nullptr;
  }
  auto* document = new DRXDocument(line.substr(9));
  // `hold` takes over the reference from `new`, so every early return below releases the
  // half-built document together with the entities it keeps.
  DRXBaseUnknown_var hold = DRXAdopt<DRXBaseUnknown>(document);
  struct BodyHeader {
    std::string name;
    std::vector<std::string> kinds;
  };
  std::vector<BodyHeader> bodies;
  std::vector<std::string> modelLines;
  long members = 0;
  for (;;) {
    if (!ReadLine(f.get(), line)) {
      message = "the header is truncated";
      return nullptr;
    }
    if (line == "geometry") break;
    long count = 0;
    std::string rest;
    // "body 2 Left wing" announces two member lines for a body named "Left wing"; only the first
    // blank separates, so names may contain blanks. The bound on `members` is a total over all
    // bodies and is tested before any member line is read. A line that fails any of these tests
    // falls through to the error at the end of the loop.
    if (line.rfind("body ", 0) == 0 && SplitCount(line.substr(5), count, rest) && ValidName(rest) &&
        static_cast<long>(bodies.size()) < kMaxEntries && members + count <= kMaxEntries) {
      bodies.push_back(BodyHeader{rest, {}});
      for (long k = 0; k < count; ++k) {
        if (!ReadLine(f.get(), line) || line.rfind("member ", 0) != 0) {
          message = "a body's member lines are missing";
          return nullptr;
        }
        bodies.back().kinds.push_back(line.substr(7));
      }
      members += count;
      continue;
    }
    // The model lines are taken by count without looking at them, so one that reads "geometry"
    // does not end the header. Once lines have been stored, a second model section is refused as
    // an unreadable header line.
    if (line.rfind("model ", 0) == 0 && modelLines.empty() && SplitCount(line.substr(6), count, rest) && rest.empty() &&
        count <= kMaxEntries * 10) {
      for (long k = 0; k < count; ++k) {
        if (!ReadLine(f.get(), line)) {
          message = "the part model is truncated";
          return nullptr;
        }
        modelLines.push_back(line);
      }
      continue;
    }
    message = "the header line \"" + line.substr(0, 80) + "\" does not read";
    return nullptr;
  }
  ReadEntities entities;
  if (!entities.Read(f.get(), message, nullptr, *document)) return nullptr;
  for (const BodyHeader& b : bodies) {
    DRXBody* body = document->AddBody(b.name);
    for (const std::string& kind : b.kinds) {
      // Bodies and members are walked in header order, which is the order the writer added them to
      // its container. An unknown kind in a member line is noticed only here.
      KorCgEntity* e = entities.Take(kind);
      if (!e) {
        message = "the geometry of body \"" + b.name + "\" is missing";
        return nullptr;
      }
      body->AddMember(e);
    }
  }
  if (!DRXPartModelIO::Read(*document, modelLines, message)) return nullptr;
  // This is the caller's reference; `hold` drops its own on return.
  document->AddRef();
  return document;
}

bool DRXWritePartFile(const DRXDocument& document, const char* path, std::string& message) {
  if (!ValidName(document.GetName())) {
    message = "the document has no usable name";
    return false;
  }
  KorBrContainer all;
  for (const auto& body : document.GetBodies()) {
    if (!ValidName(body->GetName())) {
      message = "a body has no usable name";
      return false;
    }
    for (KorCgEntity* e : *body->GetContainer()) {
      if (!*DRXEntityKind(e)) {
        message = "body \"" + body->GetName() + "\" holds an entity of no known kind";
        return false;
      }
      // The reader hands out each entity once, so an entity shared by two bodies would leave the
      // second member line without its geometry. The same loop order is used again for the header
      // lines below, and the two must stay alike.
      if (all.is_member(e)) {
        message = "an entity belongs to two bodies";
        return false;
      }
      all.add_member(e);
    }
  }
  std::vector<std::string> modelLines;
  DRXPartModelIO::Write(document, modelLines);
  // The reader takes lines below kMaxLine only: a longer one would make a file
  // that cannot be read back, so it is not written.
  for (const std::string& l : modelLines)
    if (l.size() >= kMaxLine) {
      message = "a part model line is too long for the file";
      return false;
    }
  return WriteFile(path, message, [&](std::FILE* f) {
    std::fprintf(f, "%s\ndocument %s\n", kPartHeader, document.GetName().c_str());
    for (const auto& body : document.GetBodies()) {
      std::fprintf(f, "body %zu %s\n", body->GetContainer()->size(), body->GetName().c_str());
      for (KorCgEntity* e : *body->GetContainer()) std::fprintf(f, "member %s\n", DRXEntityKind(e));
    }
    // The part model (spec objects, attributes, versions), when there is one.
    if (!modelLines.empty()) {
      // The count must equal the number of lines that follow, since the reader has no other sign
      // of where the model section ends.
      std::fprintf(f, "model %zu\n", modelLines.size());
      for (const std::string& l : modelLines) std::fprintf(f, "%s\n", l.c_str());
    }
    std::fprintf(f, "geometry\n");
    if (all.empty()) return true;
    if (!KorXUtilities::write_KorBrContainer(f, &all, nullptr).ok()) {
      message = "the geometry cannot be written";
      return false;
    }
    return true;
  });
}

// ---- model files

namespace {

// Builds the bodies of a model's objects as the import options say.
void ImportObjects(DRXDocument& document, const std::vector<std::pair<std::string, KorCgEntity*>>& objects) {
  // An object whose kind is switched off gets no body, though the document still keeps its entity.
  // For wires and shells, mapping 2 makes one body per edge or face, 1 one body per object, and
  // any other value gathers them all in a single body, created when the first one comes. Mapping 2
  // turns a wire "W" of three edges into "W.1", "W.2" and "W.3".
  const DRXModelExchangeOptions o = DRXGetModelExchangeOptions();
  DRXBody* joinedWires = nullptr;
  DRXBody* joinedShells = nullptr;
  for (const auto& [name, entity] : objects) {
    const std::string kind = DRXEntityKind(entity);
    if (kind == "curve" && o.importCurves) {
      document.AddBody(name)->AddMember(entity);
    } else if (kind == "surface" && o.importSurfaces) {
      document.AddBody(name)->AddMember(entity);
    } else if (kind == "face" && o.importFaces) {
      document.AddBody(name)->AddMember(entity);
    } else if (kind == "wire" && o.importWires) {
      auto* wire = static_cast<KorBrWire*>(entity);
      if (o.wireMapping == 2) {
        for (std::size_t k = 0; k < wire->n_edges(); ++k) {
          KorArray<KorBrEdge*> edges;
          // The original wire stays with the document and keeps its edges, so the new one-edge
          // wire is built on a clone. Faces of a split shell are copied for the same reason.
          edges.append(wire->edge(k)->clone());
          document.AddBody(name + "." + std::to_string(k + 1))
              ->AddMember(new KorBrWire(edges, wire->edge(k)->tolerance()));
        }
      } else if (o.wireMapping == 1) {
        document.AddBody(name)->AddMember(entity);
      } else {
        if (!joinedWires) joinedWires = document.AddBody("Wires");
        joinedWires->AddMember(entity);
      }
    } else if (kind == "shell" && o.importShells) {
      auto* shell = static_cast<KorBrShell*>(entity);
      if (o.shellMapping == 2) {
        KorBtCopyFactory copier;
        for (std::size_t k = 0; k < shell->n_faces(); ++k)
          document.AddBody(name + "." + std::to_string(k + 1))->AddMember(copier.make_copy(shell->face(k)));
      } else if (o.shellMapping == 1) {
        document.AddBody(name)->AddMember(entity);
      } else {
        if (!joinedShells) joinedShells = document.AddBody("Shells");
        joinedShells->AddMember(entity);
      }
    }
  }
}

}  // namespace

DRXDocument* DRXReadModelFile(const char* path, std::string& message) {
  File f(path ? std::fopen(path, "rb") : nullptr);
  if (!f) {
    message = "the file cannot be read";
    return nullptr;
  }
  const std::string first = FirstLine(f.get());
  if (first != "text(blix){") {
    message = first == kPartHeader ? "a DRXPart document is not a blix model file" : "not a blix model file";
    return nullptr;
  }
  KorMap<KorString, KorArray<KorString>> sections;
  ReadEntities entities;
  // The document is needed before the header is known, because ReadEntities gives it the entities.
  // The name from the path is provisional and is replaced by the root name once every object line
  // has been read.
  auto* document = new DRXDocument(FileBaseName(path));
  DRXBaseUnknown_var hold = DRXAdopt<DRXBaseUnknown>(document);
  if (!entities.Read(f.get(), message, &sections, *document)) return nullptr;
  const KorArray<KorString>* found = sections.find(KorString(kModelSection));
  if (!found) {
    message = "the model header is missing";
    return nullptr;
  }
  const KorArray<KorString>& lines = *found;
  if (lines.size() < 2 || std::string(lines[0].c_str()) != kModelFormat) {
    message = "the model format is not 1";
    return nullptr;
  }
  std::string root = lines[1].c_str();
  if (root.rfind("root ", 0) != 0 || !ValidName(root.substr(5))) {
    message = "the root node line is missing";
    return nullptr;
  }
  if (static_cast<long>(lines.size()) > kMaxEntries) {
    message = "too many objects";
    return nullptr;
  }
  std::vector<std::pair<std::string, KorCgEntity*>> objects;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string line = lines[i].c_str();
    // "object " has 7 characters, so the search starts at the kind: in "object face Left wing" the
    // blank is at 11, the kind is the 4 characters from 7, and the name is "Left wing". A line
    // shorter than that gives npos, which is tested before the name is cut out.
    const std::size_t blank = line.find(' ', 7);
    if (line.rfind("object ", 0) != 0 || blank == std::string::npos || !ValidName(line.substr(blank + 1))) {
      message = "the object line \"" + line.substr(0, 80) + "\" does not read";
      return nullptr;
    }
    const std::string kind = line.substr(7, blank - 7);
    KorCgEntity* e = entities.Take(kind);
    if (!e) {
      message = "the geometry of object \"" + line.substr(blank + 1) + "\" is missing";
      return nullptr;
    }
    objects.emplace_back(line.substr(blank + 1), e);
  }
  document->SetName(root.substr(5));
  ImportObjects(*document, objects);
  document->AddRef();
  return document;
}

bool DRXWriteModelFile(const DRXDocument& document, const char* path, std::string& message) {
  const DRXModelExchangeOptions o = DRXGetModelExchangeOptions();
  KorArray<KorString> lines;
  lines.append(KorString(kModelFormat));
  // A document without a usable name is written under the file's base name here, whereas the part
  // writer refuses it.
  lines.append(
      KorString(("root " + (ValidName(document.GetName()) ? document.GetName() : FileBaseName(path))).c_str()));
  KorBrContainer objects;
  for (const auto& body : document.GetBodies()) {
    const std::size_t n = body->GetContainer()->size();
    std::size_t k = 0;
    for (KorCgEntity* e : *body->GetContainer()) {
      ++k;
      const std::string kind = DRXEntityKind(e);
      const bool curveKind = kind == "curve" || kind == "wire";
      const bool surfaceKind = kind == "surface" || kind == "face" || kind == "shell";
      // The curve option covers wires too, and the surface option covers faces and shells. An
      // entity of no known kind is left out silently, while a part document with one is not
      // written at all.
      if ((curveKind && !o.exportCurves) || (surfaceKind && !o.exportSurfaces) || (!curveKind && !surfaceKind))
        continue;
      // `n` and `k` count skipped members as well, so a suffix is the member's place in its body.
      // With curves switched off, a body "B" holding a wire, a face and a wire writes only "B.2".
      // The suffix lengthens the name, so the check comes after it is added.
      const std::string name = n == 1 ? body->GetName() : body->GetName() + "." + std::to_string(k);
      if (!ValidName(name) || objects.is_member(e)) {
        message = "body \"" + body->GetName() + "\" cannot be written as objects";
        return false;
      }
      // The line and the entity are added together, after all tests, so the n-th object line of a
      // kind belongs to the n-th entity of that kind.
      lines.append(KorString(("object " + kind + " " + name).c_str()));
      objects.add_member(e);
    }
  }
  KorMap<KorString, KorArray<KorString>> sections;
  sections[KorString(kModelSection)] = lines;
  return WriteFile(path, message, [&](std::FILE* f) {
    if (!KorXUtilities::write_KorBrContainer(f, &objects, &sections).ok()) {
      message = "the model cannot be written";
      return false;
    }
    return true;
  });
}
