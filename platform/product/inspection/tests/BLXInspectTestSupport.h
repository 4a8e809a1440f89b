// Parts for the tests of the inspection framework and components: a part
// document whose datums hold kernel entities, handed out as spec
// objects, B-rep references on their cells, and bodies for their host
// domains and cells.
#pragma once

#include "BLXBody.h"
#include "BLXKorInspectServices.h"
#include "DRXObjectModeler.h"
#include "DRXPartModel.h"
#include "DRXTopology.h"
#include "KorCgEntity.h"

class BLXInspectTestPart {
 public:
  BLXInspectTestPart() : document_(DRXAdopt(new DRXDocument("InspectPart"))), model_(DRXGetPartModel(document_.get())) {
    factory_ = DRXAdopt(new DRXGeoFactory);
  }
  // A datum holding the entities (the body takes them over).
  DRXISpecObject_var Datum(std::initializer_list<KorCgEntity*> entities) {
    DRXBody* body = document_->AddBody("Datum" + std::to_string(++count_));
    for (KorCgEntity* e : entities) body->AddMember(e);
    return DRXISpecObject_var(model_->CreateDatum(body));
  }
  // A body of the part holding the entities (taken over), for its host
  // domains and cells.
  DRXBody* Body(std::initializer_list<KorCgEntity*> entities) {
    DRXBody* body = document_->AddBody("Body" + std::to_string(++count_));
    for (KorCgEntity* e : entities) body->AddMember(e);
    return body;
  }
  // A B-rep reference on a cell of an object (0 face, 1 edge, 2 vertex).
  DRXISpecObject_var Reference(const DRXISpecObject_var& owner, int kind, int index) {
    auto* spec = dynamic_cast<DRXSpecObject*>(owner->GetImpl());
    return DRXISpecObject_var(model_->CreateBRepReference(spec, kind, index));
  }
  DRXGeoFactory_var& Factory() { return factory_; }
  DRXPartModel* Model() { return model_; }

 private:
  DRX_var<DRXDocument> document_;
  DRXPartModel* model_;
  DRXGeoFactory_var factory_;
  int count_ = 0;
};
