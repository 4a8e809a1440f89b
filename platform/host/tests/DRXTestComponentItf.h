// Interfaces of the test component module and of the in-process test classes.
#pragma once

#include "DRXBaseUnknown.h"
#include "DRXString.h"
#include "DRXTestComponentItfExport.h"

#define DRX_GUID(name, text) DRX_TEST_COMPONENT_ITF_API DRX_GUID_DECLARE(name, text)
#include "DRXTestComponent.def"
#undef DRX_GUID

// Answered by the component object itself.
class DRX_TEST_COMPONENT_ITF_API DRXITestGreeter : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXITestGreeter)
 public:
  virtual DRXString Greet(const DRXString& name) = 0;
  // Component objects alive in the module.
  virtual int LiveInstances() = 0;
};
DRX_DECLARE_HANDLE(DRXITestGreeter)

// Answered through a tie object registered in the dictionary.
class DRX_TEST_COMPONENT_ITF_API DRXITestCounter : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXITestCounter)
 public:
  virtual int Increment() = 0;
  virtual int Value() = 0;
};
DRX_DECLARE_HANDLE(DRXITestCounter)

class DRX_TEST_COMPONENT_ITF_API DRXITestShape : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXITestShape)
 public:
  virtual double Area() = 0;
};
DRX_DECLARE_HANDLE(DRXITestShape)

class DRX_TEST_COMPONENT_ITF_API DRXITestCircle : public DRXITestShape {
  DRX_DECLARE_INTERFACE(DRXITestCircle)
 public:
  virtual double Radius() = 0;
};
DRX_DECLARE_HANDLE(DRXITestCircle)

// Answered by nothing.
class DRX_TEST_COMPONENT_ITF_API DRXITestUnanswered : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXITestUnanswered)
};
DRX_DECLARE_HANDLE(DRXITestUnanswered)
