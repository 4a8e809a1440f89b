// Exported entries that drive the global modeller through the
// global-modification function for callers that hold plain kernel entities:
// feature_design (one static run on the caller's session: the objects follow
// their references while the references are moved to target entities) and
// the dynamic global-modelling entries global_modeling_init, _begin, _step,
// _end and _exit (a session of their own; the caller changes the reference
// entities between steps and reads the followed objects after each step).
//
// The nine global-modification settings come in the same order in
// feature_design and global_modeling_init: outside (outside mode 2, else 1),
// rotation, only key points, projection along the direction (the direction is
// taken only with it), use of the maximum deviation (the value is taken only
// with it), smoothing (the factor is taken only with it).
//
// Edges: an edge among the objects or references stands for a new curve made
// from its curve (an ellipse in rational form, in global_modeling_init a curve
// on a surface as a space curve within 0.02, any other curve copied); the
// edge's own curve is never handed to a modelling object. An edge without a
// curve is reported and left out.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDMParam.h"
#include "KorHashMap.h"

class KorBrEdge;
class KorCgCurve;
class KorCgEntity;
class KorDMControl;
class KorDMModify;
class KorDMObjectSet;
class KorDMObject;

// Operation ids of the entries' modifiers.
inline constexpr int kFeatureDesignOperation = 22;
inline constexpr int kGlobalModellingOperation = 33;

// One static global modification on `control` (operation 22). Objects that
// are edges come back as the edge's deformed curve in their slot (the edge
// keeps its curve); the other slots get their entity back. Targets run
// parallel to the references; an edge target stands for its curve. 0 on
// success and for a null control; -1 when the run failed, a target was
// refused (null, missing, or of another kind than its reference) or when the
// object or reference list is empty (then nothing is created).
BLX_BASICS_API int feature_design(KorDMControl* control, KorArray<KorCgEntity*>& objects,
                                  KorArray<KorCgEntity*>& references, KorArray<KorCgEntity*>& targets, bool outside,
                                  bool rotation, bool only_kp, bool projection, const Kor3dDirection& direction,
                                  bool use_max_deviation, double max_deviation, bool smoothing, double smoothing_factor,
                                  int min_order);

// A new session in `control` with modifier 33, its objects and references
// (with `clone` copies of the caller's entities, else the entities themselves;
// an edge is consumed without clone, and its slot then holds the curve that
// replaced it), projection switched off. The maps (old ones deleted) give
// every object its index in the caller's array. Empty lists are reported and
// leave `control` null. Always 0.
BLX_BASICS_API int global_modeling_init(KorDMControl*& control, KorArray<KorCgEntity*>& objects,
                                        KorArray<KorCgEntity*>& references, bool outside, bool rotation, bool only_kp,
                                        bool projection, Kor3dDirection direction, bool use_max_deviation,
                                        double max_deviation, bool smoothing, double smoothing_factor, int min_order,
                                        bool clone, KorScHashMap<KorDMObject*, int>*& object_map,
                                        KorScHashMap<KorDMObject*, int>*& reference_map);
// Starts the dynamic run over the session's references. Always 0.
BLX_BASICS_API int global_modeling_begin(KorDMControl* control);
// One step; `output` gets one entry per object (by the object map's indices,
// else in the set's order), owned by the objects. The map and entity array
// are not used. Always 0.
BLX_BASICS_API int global_modeling_step(KorDMControl* control, const KorScHashMap<KorDMObject*, int>& map,
                                        KorArray<KorCgEntity*>& entities, KorScHashMap<KorDMObject*, int>* object_map,
                                        KorArray<const KorCgEntity*>& output);
// Ends the dynamic run. Always 0.
BLX_BASICS_API int global_modeling_end(KorDMControl* control);
// Deletes the maps and the session (nulled); with `release` the entities go
// back to the caller first. Always 0.
BLX_BASICS_API int global_modeling_exit(KorDMControl*& control, KorScHashMap<KorDMObject*, int>*& object_map,
                                        KorScHashMap<KorDMObject*, int>*& reference_map, bool release);

// A new curve standing for the edge (see the file comment); null for an edge
// without curve, a degenerate ellipse or one wound more than once, or a
// surface curve that cannot be approximated.
BLX_BASICS_API KorCgCurve* curve_for_edge(const KorBrEdge& edge, bool approximate_surface_curves);
// The kind family of an entity for matching targets to references: 1 curve
// or polygon (an edge counts as its curve), 2 surface or face, 3 mesh, 4
// coordinate system, 0 anything else or null.
BLX_BASICS_API int entity_family(const KorCgEntity* entity);
// The record of the nine settings (see the file comment), global flag set.
BLX_BASICS_API KorDMParam::GlobMod global_modification_record(bool outside, bool rotation, bool only_kp,
                                                              bool projection, const Kor3dDirection& direction,
                                                              bool use_max_deviation, double max_deviation,
                                                              bool smoothing, double smoothing_factor);
// The modifier of an entry's operation with picking off and view level 0,
// with two new sets of the control (objects to modify, references) attached
// as types 1 and 2 (null and no sets without a modifier).
BLX_BASICS_API KorDMModify* entry_modifier(KorDMControl& control, int operation, KorDMObjectSet*& objects,
                                           KorDMObjectSet*& references);
// Hands the set to the control; a set the control does not take is reported
// at (source, report_at) and ended.
BLX_BASICS_API void entry_add_set(KorDMControl& control, KorDMObjectSet* set, const char* source, int report_at);
