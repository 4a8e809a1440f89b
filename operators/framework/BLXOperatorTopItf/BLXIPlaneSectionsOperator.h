// BLXIPlaneSectionsOperator: operation interface of the plane sections operation
// (interface identifier IID_BLXIPlaneSectionsOperator, component CLSID_BLXFactoryAccessKorPlaneSections;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIPlaneSectionsOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPlaneSectionsOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier. The operation's own methods
  // are fixed in number (37) and order: they follow the slots of
  // DRXBaseUnknown, and a caller reaches the outside module's implementation
  // through them. This system gives them no meaning of its own, so each is
  // named after its place; a serving module implements every one.
  virtual HRESULT OperationMethod01() = 0;
  virtual HRESULT OperationMethod02() = 0;
  virtual HRESULT OperationMethod03() = 0;
  virtual HRESULT OperationMethod04() = 0;
  virtual HRESULT OperationMethod05() = 0;
  virtual HRESULT OperationMethod06() = 0;
  virtual HRESULT OperationMethod07() = 0;
  virtual HRESULT OperationMethod08() = 0;
  virtual HRESULT OperationMethod09() = 0;
  virtual HRESULT OperationMethod10() = 0;
  virtual HRESULT OperationMethod11() = 0;
  virtual HRESULT OperationMethod12() = 0;
  virtual HRESULT OperationMethod13() = 0;
  virtual HRESULT OperationMethod14() = 0;
  virtual HRESULT OperationMethod15() = 0;
  virtual HRESULT OperationMethod16() = 0;
  virtual HRESULT OperationMethod17() = 0;
  virtual HRESULT OperationMethod18() = 0;
  virtual HRESULT OperationMethod19() = 0;
  virtual HRESULT OperationMethod20() = 0;
  virtual HRESULT OperationMethod21() = 0;
  virtual HRESULT OperationMethod22() = 0;
  virtual HRESULT OperationMethod23() = 0;
  virtual HRESULT OperationMethod24() = 0;
  virtual HRESULT OperationMethod25() = 0;
  virtual HRESULT OperationMethod26() = 0;
  virtual HRESULT OperationMethod27() = 0;
  virtual HRESULT OperationMethod28() = 0;
  virtual HRESULT OperationMethod29() = 0;
  virtual HRESULT OperationMethod30() = 0;
  virtual HRESULT OperationMethod31() = 0;
  virtual HRESULT OperationMethod32() = 0;
  virtual HRESULT OperationMethod33() = 0;
  virtual HRESULT OperationMethod34() = 0;
  virtual HRESULT OperationMethod35() = 0;
  virtual HRESULT OperationMethod36() = 0;
  virtual HRESULT OperationMethod37() = 0;
};
DRX_DECLARE_HANDLE(BLXIPlaneSectionsOperator)
