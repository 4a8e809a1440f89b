// What the engine's core asks of the projection base an object set is
// attached to. The projection base (KorDMProjBase, engine/projection) stands
// above the core, which holds it by pointer but cannot include it; it installs
// these links when the library loads (KorDMProjBase.cpp), before any base
// exists. Each forwards to the member function of the same name
// (KorDMProjBase.h); `base` is never null. Without installed links (never in
// the library) each refuses.
#pragma once

class KorDMObject;
class KorDMProjBase;

namespace kordm_proj_base {

struct Links {
  bool (*add_proj_object)(KorDMProjBase& base, KorDMObject* object, bool update) = nullptr;
  bool (*remove_proj_object)(KorDMProjBase& base, KorDMObject* object, bool update) = nullptr;
};

// Replaces the installed links (the projection base's, at load).
void install(const Links& links);

bool add_proj_object(KorDMProjBase* base, KorDMObject* object, bool update);
bool remove_proj_object(KorDMProjBase* base, KorDMObject* object, bool update);

}  // namespace kordm_proj_base
