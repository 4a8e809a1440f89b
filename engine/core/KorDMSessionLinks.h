// What the engine's folders below the session ask of it. The session
// (KorDMControl, engine/session) stands above every other folder of the
// engine, which therefore cannot include it; it installs these links when the
// library loads (KorDMControl.cpp), before any session, object set or
// projection base exists:
//   - the database, view and view level of the session an object set belongs to;
//   - the display attribute the session gives objects of a type;
//   - the re-imposition of an object's property (KorDMFuncProperty), which
//     the projection base asks for after it moved an object that has one.
// Without installed links (never in the library) each answers as for no
// session: null, level 0, no attribute, nothing re-imposed.
#pragma once

#include "KorDM.h"

class KorAttrib;
class KorDMControl;
class KorDMObject;
class KorDiDraw;
class KorExtendedDbObj;
class KorString;

namespace kordm_session {

struct Links {
  KorExtendedDbObj* (*db_obj)(const KorDMControl& control) = nullptr;
  KorDiDraw* (*view)(const KorDMControl& control) = nullptr;
  KorDM::ViewLevel (*view_level)(const KorDMControl& control) = nullptr;
  const KorAttrib* (*display_attrib)(const KorString* type_name) = nullptr;
  bool (*apply_property)(KorDMObject* object, bool stored) = nullptr;
};

// Replaces the installed links (the session's, at load).
void install(const Links& links);

// The session's database, view and view level; null (0) without a session.
KorExtendedDbObj* db_obj(const KorDMControl* control);
KorDiDraw* view(const KorDMControl* control);
KorDM::ViewLevel view_level(const KorDMControl* control);
// The session's display attribute of objects of `type_name`.
const KorAttrib* display_attrib(const KorString* type_name);
// Re-imposes the property of `object` (false: none re-imposed).
bool apply_property(KorDMObject* object, bool stored);

}  // namespace kordm_session
