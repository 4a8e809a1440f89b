// The static objects of the engine library, built in this one unit so that
// their order is fixed: at load they are built top to bottom, at unload
// destroyed bottom to top. The registries are not emptied first: objects and
// readers still entered are simply forgotten.
#include "KorDMControl.h"
#include "KorDMKPMod.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProjDiag.h"
#include "KorDMRefBaseInfo.h"
#include "KorDMSrfCont.h"
#include "KorDMTopo.h"
#include "KorExtendedDbObj.h"
#include "KorGeneralAttribute.h"

// Gives the static members of the session, key-point, projection, topology and attribute classes
// their single definition and starting value. All users in the process share these objects, so a
// change made through one session is seen by the next. Across source files C++ leaves the order of
// such dynamic initialisation open, so static initialisers elsewhere must not read them.
KorDMOutput KorDMControl::output;
// The arguments go by position, and neighbouring flags or integers can be swapped without a
// compile error; the last one is the +z direction.
KorDMParam::Proj KorDMControl::proj_parameter_(4, false, false, 50.0, 0.0, true, false, false, 2, 7, 1, 5,
                                               Kor3dDirection(0.0, 0.0, 1.0));
KorDMParam::ProjControl KorDMControl::proj_control_parameter_(false, false, false, false, true, KorDMProjDiagOptions());
KorResult KorDMKPMod::res_;
Kor3dVector KorDMKPMod::difference_(0.0, 0.0, 0.0);
Kor3dPoint KorDMKPMod::target_(0.0, 0.0, 0.0);
// Keyed by address, so two objects with equal content are still separate entries.
KorScHashMap<const KorDMObject*, int> KorDMObject::all_objects_;
const KorString KorDMParam::GlobMod::class_name_("KorDMParam_GlobMod");
const KorString KorDMParam::Topo::class_name_("KorDMParam_Topo");
const KorString KorDMParam::ProjControl::class_name_("KorDMParam_ProjControl");
const KorString KorDMParam::Proj::class_name_("KorDMParam_Proj");
const KorString KorDMParam::Move::class_name_("KorDMParam_Move");
const KorString KorDMParam::SelectionInfo::class_name_("KorDMParam_SelectionInfo");
const KorString KorDMParam::KPSelectionInfo::class_name_("KorDMParam_KPSelectionInfo");
const KorString KorDMParam::RegionSelection::class_name_("KorDMParam_RegionSelection");
const KorString KorDMParam::FeatureLine::class_name_("KorDMParam_FeatureLine");
const KorString KorDMParam::TopoFix::class_name_("KorDMParam_TopoFix");
const KorString KorDMParam::TopoConnect::class_name_("KorDMParam_TopoConnect");
KorArray<Kor3dPoint> KorDMProjDiag::max_grid;
KorArray<Kor3dPoint> KorDMProjDiag::ptarr;
KorArray<Kor3dPoint> KorDMProjDiag::tmp_proj_points;
KorArray<KorString> KorDMProjDiag::strarr;
KorArray<double> KorDMProjDiag::tmp_dists;
// Starts as the unit z vector, while the two vectors below start with zero length.
Kor3dVector KorDMRefBaseRotate::normal_(0.0, 0.0, 1.0);
Kor3dVector KorDMRefBaseRotate::du_(0.0, 0.0, 0.0);
Kor3dVector KorDMRefBaseRotate::dv_(0.0, 0.0, 0.0);
Kor3dPoint KorDMRefBaseInfo::aux_p_;
KorDMApprox KorDMTopo::approx;
KorArray<Kor3dPoint> KorDMTopo::cpt;
// Separate from the KorDMTopo members of the same names, so neither class overwrites the other's
// values.
KorDMApprox KorDMSrfCont::approx;
KorArray<Kor3dPoint> KorDMSrfCont::cpt;
KOR_DEFINE_TYPE(KorExtendedDbObj);
const KorString KorGeneralAttribute::class_name_("KorGeneralAttribute");
// Built last and so destroyed first, while everything defined above still exists.
KorScHashMap<KorGeneralAttributeCategory, KorGeneralAttributeMap::ReaderTable> KorGeneralAttributeMap::mapper_;
