// KorXTransObj: the codes of the exchange records and the lists that hold
// them. Collecting kernel topology into records (KorXTransObjCollect.cpp), the
// text writer (KorXTransObjWrite.cpp) and the text reader
// (KorXTransObjRead.cpp) are files of their own.
#include "KorXTransObj.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include <memory>
#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorIgrMap.h"
#include "KorMemory.h"
#include "KorXFrame.h"
#include "KorXRecords.h"
#include "KorXText.h"
#include "KorXTransObjInternal.h"
#include "KorXUtilities.h"

// ---------------------------------------------------------------- codes

char KorXTransObj::char_from_boolean(bool flag, bool undefined) {
  // undefined takes precedence over flag.
  return undefined ? 'u' : (flag ? 't' : 'f');
}

// 'u' reads back as false, so the undefined state does not survive a round trip. An unknown
// character leaves flag untouched.
int KorXTransObj::boolean_from_char(char c, bool& flag) {
  if (c == 't')
    flag = true;
  else if (c == 'f' || c == 'u')
    flag = false;
  else
    return KorXIoBadCode;
  return KorXIoDone;
}

// A letter's index is its shape code, so the order is fixed, and the same letter may differ
// between the tables: 'c' is 2 for a shell and 1 for a wire.
static const char kShellShapes[] = "uocmn";
static const char kWireShapes[] = "ucdop";

char KorXTransObj::char_from_shell_shape(int shape) {
  // '?' is in neither table, so reading it back gives KorXIoBadCode.
  return shape >= 0 && shape <= 4 ? kShellShapes[shape] : '?';
}
char KorXTransObj::char_from_wire_shape(int shape) {
  return shape >= 0 && shape <= 4 ? kWireShapes[shape] : '?';
}

static int shape_from(const char* table, char c, int& shape) {
  // Stops at five letters, so the terminating null of the table never matches. shape is left alone
  // when nothing matches.
  for (int i = 0; i < 5; ++i)
    if (table[i] == c) {
      shape = i;
      return KorXIoDone;
    }
  return KorXIoBadCode;
}
int KorXTransObj::shell_shape_from_char(char c, int& shape) {
  return shape_from(kShellShapes, c, shape);
}
int KorXTransObj::wire_shape_from_char(char c, int& shape) {
  return shape_from(kWireShapes, c, shape);
}

int KorXTransObj::xtype_from_qrttype(const KorString* type, KorXIoObjType& out) {
  struct Row {
    const KorString* id;
    KorXIoObjType x;
  };
  const Row rows[] = {{KorBrFace::type_id(), KorXIoFace},
                      {KorBrShell::type_id(), KorXIoShell},
                      {KorBrWire::type_id(), KorXIoWire},
                      {KorCgSplineCurve::type_id(), KorXIoBspCurve},
                      {KorCgSplineSurface::type_id(), KorXIoBspSurface},
                      {KorCgLine::type_id(), KorXIoLine},
                      {KorCgEllipse::type_id(), KorXIoEllipse}};
  // Compares addresses, not text: the caller must pass the pointer that type_id() returns, not a
  // string with equal content.
  for (const Row& r : rows)
    if (r.id == type) {
      out = r.x;
      return KorXIoDone;
    }
  return KorXIoNoXType;
}

int KorXTransObj::read_next_character(FILE* file, char& c) {
  char buf[korx::kFrameToken];
  std::size_t n = 0;
  // The local reader goes at the return and pushes its look-ahead back, so the next read from file
  // starts right after the token.
  korx::TextReader in(file);
  // The whole token is consumed but only its first character counts: "tx" gives 't'.
  if (in.token(buf, sizeof buf, n) != korx::TextReader::kOk || n == 0) return KorXIoBadCode;
  c = buf[0];
  return KorXIoDone;
}

int KorXTransObj::read_sequence_number(FILE* file, int& n) {
  char buf[korx::kFrameToken];
  std::size_t len = 0;
  korx::TextReader in(file);
  // At least one character must follow the '#', so a lone "#" is refused.
  if (in.token(buf, sizeof buf, len) != korx::TextReader::kOk || len < 2 || buf[0] != '#') return KorXIoBadCode;
  // The rest must be a number to its last character: "#12" gives 12, while "#12x" fails although n
  // may already have been set. Use n only after KorXIoDone.
  if (korx::parse_integer(std::string_view(buf + 1, len - 1), n) != korx::Num::kOk) return KorXIoBadCode;
  return KorXIoDone;
}

// ---------------------------------------------------------------- lists

KorXTransObj::KorXTransObj(KorMemory* memory, const KorXIoOptions* options) {
  // Without memory or options no list is allocated and state_ is not advanced.
  if (!memory || !options) return;
  options_ = *options;
  // Must be set before obj_list_alloc, which allocates through it, and lets the destructor free
  // one list if the other could not be had.
  memory_ = memory;
  state_ = 1;
  top_.entries = obj_list_alloc(m_nInitialTopObj);
  sub_.entries = obj_list_alloc(m_nInitialObj);
  if (top_.entries && sub_.entries) {
    top_.capacity = m_nInitialTopObj;
    sub_.capacity = m_nInitialObj;
    // State 2 is reached only with both lists allocated; otherwise it stays at 1.
    state_ = 2;
  }
}

KorXTransObj::~KorXTransObj() {
  // The records are reached through the lists, so they go before the arrays.
  clear();
  if (memory_) {
    if (top_.entries) memory_->Free(top_.entries);
    if (sub_.entries) memory_->Free(sub_.entries);
  }
  top_ = List();
  sub_ = List();
  memory_ = nullptr;
}

KorXIoObj* KorXTransObj::obj_list_alloc(int capacity) {
  auto* p = static_cast<KorXIoObj*>(memory_->Alloc(sizeof(KorXIoObj) * static_cast<std::size_t>(capacity)));
  // Zeroed entries have a null record and name, which free_record passes over.
  if (p) std::memset(static_cast<void*>(p), 0, sizeof(KorXIoObj) * static_cast<std::size_t>(capacity));
  return p;
}

int KorXTransObj::check_realloc(List& list, int delta) {
  // Positions start at 1, so the next entry goes to count + 1, which must lie below capacity. With
  // a capacity of 4, a count of 2 still fits and a count of 3 makes the list grow.
  if (list.count + 1 < list.capacity) return KorXIoDone;
  // Written as a subtraction so that the sum of capacity and delta cannot overflow.
  if (list.capacity > 0x3fffffff - delta) return KorXIoNoList;
  KorXIoObj* grown = obj_list_alloc(list.capacity + delta);
  if (!grown) return KorXIoNoList;
  // A shallow copy: names and records now belong to the new array, so only the old array is freed.
  // Pointers to old entries are invalid from here on.
  std::memcpy(static_cast<void*>(grown), list.entries, sizeof(KorXIoObj) * static_cast<std::size_t>(list.capacity));
  memory_->Free(list.entries);
  list.entries = grown;
  list.capacity += delta;
  return KorXIoDone;
}

// Null stands for an empty name and for a failed allocation alike, so running out of memory here
// costs the name, not the entry.
char* KorXTransObj::copy_name(const char* name) {
  if (!name || !*name) return nullptr;
  const std::size_t n = std::strlen(name) + 1;
  char* p = static_cast<char*>(memory_->Alloc(n));
  if (p) std::memcpy(p, name, n);
  return p;
}

// On failure position is 0 and the record still belongs to the caller; store_record frees it in
// that case.
int KorXTransObj::add_to_list(KorXIoObjType type, void* record, const char* name, int& position) {
  position = 0;
  if (check_realloc(sub_, m_nDeltaObj) != KorXIoDone) return KorXIoNoList;
  position = ++sub_.count;
  KorXIoObj& e = sub_.entries[position];
  e.type = type;
  e.record = record;
  e.name = copy_name(name);
  // State 1 marks an entry with a record, 4 one without.
  e.state = record ? 1 : 4;
  e.seq = position;
  return KorXIoDone;
}

// Returns the position, or 0 on failure. base goes into seq and marks where the entry's run of
// sub-level records starts.
int KorXTransObj::add_to_top_list(KorXIoObjType type, void* record, const char* name, int base) {
  if (check_realloc(top_, m_nDeltaTopObj) != KorXIoDone) return 0;
  const int position = ++top_.count;
  KorXIoObj& e = top_.entries[position];
  e.type = type;
  e.record = record;
  e.name = copy_name(name);
  e.state = record ? 1 : 4;
  e.seq = base;
  return position;
}

int KorXTransObj::store_record(KorXIoObjType type, void* record, const char* name, bool top, int& position) {
  position = 0;
  // The run starts at the next free sub-level position, so a top-level entry has to be stored
  // before its sub-level records: with 5 stored so far, its run begins at 6.
  const int at = top ? add_to_top_list(type, record, name, sub_.count + 1)
                     : (add_to_list(type, record, name, position) == KorXIoDone ? position : 0);
  // Takes the record over even on failure: it is freed here by its type, and the caller must not
  // use it again. position stays 0 for a top-level entry, whose place is the return value.
  if (!at) {
    KorXIoObj lost{};
    lost.type = type;
    lost.record = record;
    free_record(lost);
  }
  return at;
}

void KorXTransObj::free_record(KorXIoObj& e) {
  if (e.name) memory_->Free(e.name);
  if (e.record) {
    switch (e.type) {
      case KorXIoVertex: {
        auto* v = static_cast<KorXVertex*>(e.record);
        // The edge array is a separate allocation and has to go before the record that points to
        // it.
        if (v->edges) memory_->Free(v->edges);
        memory_->Free(v);
        break;
      }
      case KorXIoShell:
      case KorXIoFace:
      case KorXIoBoundary:
      case KorXIoLoop:
      case KorXIoDirEdge:
      case KorXIoEdge:
      case KorXIoWire:
      case KorXIoWireEdge:
      case KorXIoPlane:
      case KorXIoLine:
      case KorXIoEllipse:
      case KorXIoBspCurve:
        memory_->Free(e.record);
        break;
      case KorXIoTrimSurface:
        KorXUtilities::free_KorXTrimSurface(memory_, static_cast<KorXTrimSurface*>(e.record));
        break;
      case KorXIoBspSurface:
        // Called while the record still exists, before its memory goes back.
        KorIgrMap::forget_record(static_cast<KorXBspSurface*>(e.record));
        memory_->Free(e.record);
        break;
      default:
        // A type without a case is only reported, so a new kind of record needs its case here.
        qrt_soft_assertion(kXTransObjSource, kAtUnknownEntry);
        break;
    }
  }
  // Emptied so that a second call on the same entry frees nothing.
  e = KorXIoObj{};
}

// The arrays keep their capacity and can be filled again. Position 0 is unused, so both loops
// start at 1.
void KorXTransObj::clear() {
  if (!memory_) return;
  for (int i = 1; i <= sub_.count; ++i) free_record(sub_.entries[i]);
  for (int i = 1; i <= top_.count; ++i) free_record(top_.entries[i]);
  sub_.count = 0;
  top_.count = 0;
}

// Returns 0 for an entity that has not been entered.
int KorXTransObj::already_processed(const void* entity) const {
  auto it = processed_.find(entity);
  return it == processed_.end() ? 0 : it->second;
}

// Without a log stream the text is dropped.
void KorXTransObj::log(const char* text) const {
  if (options_.log) std::fputs(text, options_.log);
}
