// The module frame of an operator plug-in: the declaration line of the plug-in
// class and the definitions of a module that serves one class identifier.
//
//   class BLXCLAKorFoo : public BLXOperatorPlugin<BLXCLAFoo, BLXFooParameters>
//   {
//     BLX_PLUGIN_DECLARE(BLXCLAKorFoo)
//   public:
//     ...
//   };
//   BLX_PLUGIN_MODULE(BLXCLAKorFoo, BLXCLAFoo, CLSID_BLXFactoryAccessKorFoo, BLXIFooOperator)
//
// BLX_PLUGIN_MODULE defines, in the one source file of the module that uses it:
//  - GetOperatorId, answering a pointer to a static DRXString holding the class
//    name, built when the module is loaded (the same pointer for every object);
//  - the meta object of the plug-in class (late type = the class name) and the
//    class factory <Op>ClassFactory, which creates the plug-in with its default
//    constructor;
//  - the four exports DRXDllGetClassObject (E_NOTIMPL for any class identifier
//    but its own, E_OUTOFMEMORY when the factory cannot be allocated),
//    CreateBOABLXITopologicalOperator<Op>, CreateTIE<Interface><Op> and
//    CreateTIEIClassFactory<Op>ClassFactory, the only names the module exports
//    (DRX_MODULE_EXPORT; everything else is hidden);
//  - the three dictionary entries (<Op>, BLXITopologicalOperator),
//    (<Op>, <Interface>) and (<Op>ClassFactory, IClassFactory).
// The operation-interface view is the tie template TIE<Interface><Impl>
// declared with the interface.
#pragma once

#include "BLXITopologicalOperator.h"
#include "DRXAllocation.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "DRXString.h"

#define BLX_PLUGIN_DECLARE(Op) \
  DRX_DECLARE_CLASS(Op)        \
 public:                       \
  const DRXString* GetOperatorId() override;

// A plug-in that keeps the operator identifier of its input/output class
// declares itself with BLX_PLUGIN_DECLARE_KEEPING_BASE_ID and defines its
// module with BLX_PLUGIN_MODULE_KEEPING_BASE_ID: no GetOperatorId of its own.
#define BLX_PLUGIN_DECLARE_KEEPING_BASE_ID(Op) \
  DRX_DECLARE_CLASS(Op)                        \
 public:

#define BLX_PLUGIN_MODULE(Op, IOClass, Clsid, Interface) \
  namespace {                                            \
  const DRXString blx_plugin_operator_id_##Op(#Op);      \
  }                                                      \
  const DRXString* Op::GetOperatorId() {                 \
    return &blx_plugin_operator_id_##Op;                 \
  }                                                      \
  BLX_PLUGIN_MODULE_KEEPING_BASE_ID(Op, IOClass, Clsid, Interface)

#define BLX_PLUGIN_MODULE_KEEPING_BASE_ID(Op, IOClass, Clsid, Interface)                             \
  DRX_IMPLEMENT_CLASS(Op, IOClass)                                                                   \
  class Op##ClassFactory : public DRXClassFactoryOf<Op> {                                            \
    DRX_DECLARE_CLASS(Op##ClassFactory)                                                              \
  };                                                                                                 \
  DRX_IMPLEMENT_CLASS(Op##ClassFactory, IClassFactory)                                               \
  extern "C" {                                                                                       \
  DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {   \
    return DRXServeClassObject<Op##ClassFactory>(clsid, Clsid, iid, out);                            \
  }                                                                                                  \
  DRX_MODULE_EXPORT DRXBaseUnknown* CreateBOABLXITopologicalOperator##Op(DRXBaseUnknown* extended) { \
    Op* op = dynamic_cast<Op*>(extended);                                                            \
    return op ? static_cast<BLXITopologicalOperator*>(op) : nullptr;                                 \
  }                                                                                                  \
  DRX_MODULE_EXPORT DRXBaseUnknown* CreateTIE##Interface##Op(DRXBaseUnknown* extended) {             \
    if (!dynamic_cast<Op*>(extended)) return nullptr;                                                \
    return DRXNew<TIE##Interface<Op>>(extended);                                                     \
  }                                                                                                  \
  DRX_MODULE_EXPORT DRXBaseUnknown* CreateTIEIClassFactory##Op##ClassFactory(DRXBaseUnknown*) {      \
    return DRXNew<Op##ClassFactory>();                                                               \
  }                                                                                                  \
  }                                                                                                  \
  DRXFillDictionary(Op, BLXITopologicalOperator, CreateBOABLXITopologicalOperator##Op)               \
      DRXFillDictionary(Op, Interface, CreateTIE##Interface##Op)                                     \
          DRXFillDictionary(Op##ClassFactory, IClassFactory, CreateTIEIClassFactory##Op##ClassFactory)
