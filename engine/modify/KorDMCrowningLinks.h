// What the global modeller's references ask of the crowning function attached
// to them. The crowning function (KorDMFuncCrowning, engine/globalmodelling)
// stands above the modifier, whose references hold it by pointer but cannot
// include it; it installs these links when the library loads
// (KorDMFuncCrowning.cpp), before any crowning function exists. Each forwards
// to the member function of the same name (KorDMFuncCrowning.h); `crowning`
// is never null. Without installed links (never in the library) each refuses.
#pragma once

#include "KorDM.h"

class Kor3dPoint;
class KorDMFuncCrowning;
class KorDMObject;
class KorDMPar;

namespace kordm_crowning {

struct Links {
  bool (*add_object)(KorDMFuncCrowning& crowning, KorDMObject* object, bool flag) = nullptr;
  bool (*remove_object)(KorDMFuncCrowning& crowning, KorDMObject* object, bool flag) = nullptr;
  bool (*add_ref_object)(KorDMFuncCrowning& crowning, KorDMObject* object) = nullptr;
  bool (*remove_ref_object)(KorDMFuncCrowning& crowning, KorDMObject* object) = nullptr;
  bool (*object_is_modified)(KorDMFuncCrowning& crowning, KorDMObject* object, KorDM::ModificationType type) = nullptr;
  bool (*ref_object_is_modified)(KorDMFuncCrowning& crowning, KorDMObject* object,
                                 KorDM::ModificationType type) = nullptr;
  bool (*recompute_relation)(KorDMFuncCrowning& crowning) = nullptr;
  bool (*reset_object)(KorDMFuncCrowning& crowning, KorDMObject* object) = nullptr;
  bool (*get_ref_position)(KorDMFuncCrowning& crowning, const KorDMPar* par, Kor3dPoint& point) = nullptr;
};

// Replaces the installed links (the crowning function's, at load).
void install(const Links& links);

bool add_object(KorDMFuncCrowning* crowning, KorDMObject* object, bool flag);
bool remove_object(KorDMFuncCrowning* crowning, KorDMObject* object, bool flag);
bool add_ref_object(KorDMFuncCrowning* crowning, KorDMObject* object);
bool remove_ref_object(KorDMFuncCrowning* crowning, KorDMObject* object);
bool object_is_modified(KorDMFuncCrowning* crowning, KorDMObject* object, KorDM::ModificationType type);
bool ref_object_is_modified(KorDMFuncCrowning* crowning, KorDMObject* object, KorDM::ModificationType type);
bool recompute_relation(KorDMFuncCrowning* crowning);
bool reset_object(KorDMFuncCrowning* crowning, KorDMObject* object);
bool get_ref_position(KorDMFuncCrowning* crowning, const KorDMPar* par, Kor3dPoint& point);

}  // namespace kordm_crowning
