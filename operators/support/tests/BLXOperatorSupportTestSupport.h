// Shared fixtures of the operator-support tests: a concrete surface-offset
// operator whose run is the input test of its input/output class.
#pragma once

#include "BLXCLASurfaceOffset2.h"
#include "DRXString.h"

namespace BLXOperatorSupportTest {

class ProbeSurfaceOffset : public BLXCLASurfaceOffset2 {
 public:
  const DRXString* GetOperatorId() override {
    static const DRXString id("ProbeSurfaceOffset");
    return &id;
  }
  int Run() override { return Check(); }

 protected:
  HRESULT AttachOperatorComponentParameters() override { return S_OK; }
  BLXOperatorComponentParameters* CreateOperatorParameters() override { return nullptr; }
};

}  // namespace BLXOperatorSupportTest
