// BLXIPluginProbeOperator: operation interface of the probe plug-in that the
// frame's tests build exactly as a real plug-in is built, with its tie
// template. The probe copies its input body into its result; switches let a
// test choose the answer of its input check, an attach order that repeats a
// component type and the clearing of the model before a run, and counters
// tell what became of its localizations.
#pragma once

#include "BLXBody.h"
#include "BLXPluginProbeItfExport.h"
#include "DRXBaseUnknown.h"

#define DRX_GUID(name, text) BLX_PLUGIN_PROBE_ITF_API DRX_GUID_DECLARE(name, text)
#include "BLXPluginProbeIdentifiers.def"
#undef DRX_GUID

// What became of the probe's localizations (owned by the test).
struct BLXPluginProbeLog {
  int made = 0;
  int destroyed = 0;
  int localized = 0;
  short ownVersionSeen = -99;
};

class BLX_PLUGIN_PROBE_ITF_API BLXIPluginProbeOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPluginProbeOperator)
 public:
  virtual void SetInput(BLXBody_var& body) = 0;
  virtual BLXBody_var& GetInput() = 0;
  // The code the input check answers (0 by default).
  virtual void SetCheckCode(int code) = 0;
  // Before the first SetTopData: attach order 0 1* 2* 2* 3* 4 5 instead of
  // 0 1* 2* 3* 4 5.
  virtual void SetRepeatAttachment(bool repeat) = 0;
  // Before the first SetTopData: where the localizations report (null: nowhere).
  virtual void SetLocalizationLog(BLXPluginProbeLog* log) = 0;
  // Clear the kernel model before each run.
  virtual void SetClearModel(bool clear) = 0;
  // Behaviour setting of the own component (-1 when it is not registered).
  virtual int GetBehaviour() = 0;
  // Result of the last AttachOperatorComponentParameters (1 before any).
  virtual HRESULT GetAttachResult() = 0;
};
DRX_DECLARE_HANDLE(BLXIPluginProbeOperator)

template <class Impl>
class TIEBLXIPluginProbeOperator : public DRXExtension<BLXIPluginProbeOperator> {
 public:
  using DRXExtension<BLXIPluginProbeOperator>::DRXExtension;
  void SetInput(BLXBody_var& body) override { Impl_()->SetInput(body); }
  BLXBody_var& GetInput() override { return Impl_()->GetInput(); }
  void SetCheckCode(int code) override { Impl_()->SetCheckCode(code); }
  void SetRepeatAttachment(bool repeat) override { Impl_()->SetRepeatAttachment(repeat); }
  void SetLocalizationLog(BLXPluginProbeLog* log) override { Impl_()->SetLocalizationLog(log); }
  void SetClearModel(bool clear) override { Impl_()->SetClearModel(clear); }
  int GetBehaviour() override { return Impl_()->GetBehaviour(); }
  HRESULT GetAttachResult() override { return Impl_()->GetAttachResult(); }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
