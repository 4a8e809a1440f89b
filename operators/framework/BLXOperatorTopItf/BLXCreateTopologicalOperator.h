// The operator factory: creates the operator component of an operation from
// the operation's interface identifier, attaches and registers its parameter
// components against the topology context and sets its geometry factory.
#pragma once

#include "BLXITopologicalOperator.h"
#include "BLXOperatorTopItfExport.h"

// Creates the operator of the operation whose interface is `iid`. op is null on
// every failure. E_FAIL for an identifier that names no operation (the generic
// IID_BLXITopologicalOperator among them) and when the host reports success
// without an object; the host's own code when it cannot create the component.
// On success the operator has had SetTopData(topData) (topData may be null) and
// then SetFactory(factory) called, and the host's success code is returned.
BLX_OPERATOR_TOP_ITF_API HRESULT BLXCreateTopologicalOperator(const GUID& iid, BLXITopologicalOperator_var& op,
                                                              DRXGeoFactory_var& factory, DRXTopData* topData);

// The same with a null topology context and without a geometry factory: the
// parameter components are attached and registered without a software
// configuration.
BLX_OPERATOR_TOP_ITF_API HRESULT BLXCreateTopologicalOperatorAndDontSetFactory(const GUID& iid,
                                                                               BLXITopologicalOperator_var& op);
