// The vocabulary of the exchange format: the 31 record types (KorXIoObjType)
// with their keywords, the name brackets "()" and block braces "{}", and the
// functions that name a type and recognise opening tokens ("face{",
// "face(name){") and closing tokens ("}face").
#pragma once

#include "BLIXutlExport.h"

#include "KorString.h"

enum KorXIoObjType : int {
  KorXIoUnknown = 0,
  KorXIoBody = 1,
  KorXIoShell = 2,
  KorXIoFace = 3,
  KorXIoBoundary = 4,
  KorXIoLoop = 5,
  KorXIoDirEdge = 6,
  KorXIoEdge = 7,
  KorXIoVertex = 8,
  KorXIoPlane = 9,
  KorXIoCone = 10,
  KorXIoSphere = 11,
  KorXIoTorus = 12,
  KorXIoBspSurface = 13,
  KorXIoLine = 14,
  KorXIoEllipse = 15,
  KorXIoArc = 16,
  KorXIoBspCurve = 17,
  KorXIoPoint = 18,
  KorXIoTransf = 19,
  KorXIoTrimSurface = 20,
  KorXIoTrimBoundary = 21,
  KorXIoTrimLoop = 22,
  KorXIoTrimDirEdge = 23,
  KorXIoPointSet = 24,
  KorXIoGroup = 25,
  KorXIoAttribDef = 26,
  KorXIoAttrib = 27,
  KorXIoWire = 28,
  KorXIoWireEdge = 29,
  KorXIoText = 30,
};

// Number of types (0 to 30).
constexpr int KorXIoNumTypes = 31;

// The keyword of a type; "unknown" for a value outside 0 to 30.
BLIX_UTL_API const char* xtype_name(int type);
// "(" for 0, ")" for 1 (anything else: 1).
BLIX_UTL_API const char* name_bracket(int i);
// "{" for 0, "}" for 1 (anything else: 1).
BLIX_UTL_API const char* block_brace(int i);

// The type that an opening token names, 0 when it names none; `name` becomes
// the text between the first "(" and the last ")" (empty without brackets).
// The keyword part (before "(" when a ")" follows it, else before "{") may be
// shortened: the first type in table order 1 to 30 whose keyword starts with
// it and with the token's first character wins ("sh{" is a shell).
BLIX_UTL_API int xtype_from_keyword(const char* token, KorString& name);
// The same on a token of known length (need not be terminated); `name` may be
// null when the caller does not want it.
BLIX_UTL_API int xtype_from_keyword(const char* token, std::size_t length, KorString* name);
// The type that a closing token names: the text after its first "}" must be a
// keyword exactly; 0 otherwise.
BLIX_UTL_API int xtype_from_closing(const char* token);
BLIX_UTL_API int xtype_from_closing(const char* token, std::size_t length);
