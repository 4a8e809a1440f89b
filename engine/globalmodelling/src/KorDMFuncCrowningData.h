// The undoable record of the crowning function: parameters, vectors, the
// reference, the object records and the interpolation system.
#pragma once

#include "KorDMFuncCrowning.h"

class KorDMFuncCrowning::LocalData : public KorDMData {
 public:
  explicit LocalData(KorDMFuncCrowning* owner_function) : owner(owner_function) {}
  ~LocalData() override;
  // Releases the vector entries and lets go of the object records.
  void clear() override;
  LocalData* clone(bool copy_contents) const override;

  double shape = 1.0;
  double border = 0.1;
  int transition = 1;
  bool apply = true;
  KorArray<VectorInfo*> vector_infos;  // owned entries
  KorDMObject* ref_object = nullptr;   // not owned
  KorDMObject* tmp_object = nullptr;   // the automatic reference, held by the function's set
  int init_crowning_mode = 0;
  KorScHashMap<KorDMObject*, ObjectHolder*> geometry_info;  // owned holders
  KorArray<KorUVPar> parameter_array;
  KorArray<int> index_array;
  KorArray<int> boundary_case_u;
  KorArray<int> boundary_case_v;
  KorArray<double> matrix;
  KorArray<double> matinv;
  KorArray<Kor3dVector> coeff;
  KorDMFuncCrowning* owner;
};
