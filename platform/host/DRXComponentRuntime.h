// Creation of components by class identifier: class factories, the module entry
// DRXDllGetClassObject and DRXCreateInstance.
//
// Modules
// -------
// A component module is a shared library that exports
//     extern "C" HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out);
// answering E_NOTIMPL for any class identifier but its own, E_OUTOFMEMORY when
// its class factory cannot be allocated. DRXServeClassObject below is that
// entry's usual body.
//
// DRXCreateInstance finds the module serving a class identifier through the
// module dictionary written at build time: a text file with one line
//     <GUID text> <absolute path of the module>
// per served class (blank lines and lines starting with '#' are skipped; a line
// whose identifier does not parse is skipped; the first line for an identifier
// wins). Its path is compiled in (BLX_MODULE_DICTIONARY, <build>/lib/drx_modules.dict)
// and the environment variable DRX_MODULE_DICTIONARY overrides it. Lines above
// 8192 bytes are skipped without being kept; a dictionary above 4 MiB is not read
// at all (then a class that no in-process registration serves fails with E_FAIL).
// Before a module is loaded its file is checked: an ELF shared object of this
// platform whose program headers, segments and section headers lie inside the
// file (a truncated copy would make the loader fault); otherwise E_FAIL. A module
// is loaded once with dlopen(RTLD_NOW | RTLD_LOCAL) and never unloaded.
#pragma once

#include "DRXAllocation.h"
#include "DRXBaseUnknown.h"
#include "DRXHostExport.h"
#include "DRXString.h"

class DRX_HOST_API IClassFactory : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(IClassFactory)
 public:
  // Creates an instance and asks it for `iid`; the outer object is ignored.
  virtual HRESULT CreateInstance(DRXBaseUnknown* outer, const IID& iid, void** out) = 0;
  // Nothing to lock in this runtime; answers S_OK.
  virtual HRESULT LockServer(int lock) = 0;
};
DRX_DECLARE_HANDLE(IClassFactory)

using DRXGetClassObjectFunction = HRESULT (*)(const CLSID& clsid, const IID& iid, void** out);

// The entry every module defines. Declared here so that a definition with
// another signature does not compile, and exported (DRX_MODULE_EXPORT) as the
// runtime resolves it by name.
extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out);

// Creates an instance of `clsid` answering `iid` into *out (one reference for the
// caller). The module's code is returned unchanged when the module or its factory
// fails; E_NOTIMPL when no module serves the class; E_FAIL when the module named
// by the dictionary is refused, cannot be loaded or has no DRXDllGetClassObject,
// or when the dictionary is too large to be read (see
// DRXGetCreateInstanceDiagnostic); E_INVALIDARG for a null `out`. `outer` and
// `context` are accepted and not used.
DRX_HOST_API HRESULT DRXCreateInstance(const CLSID& clsid, DRXBaseUnknown* outer, DWORD context, const IID& iid,
                                       void** out);

// Text explaining the last failure of DRXCreateInstance in this process (empty
// after a success).
DRX_HOST_API DRXString DRXGetCreateInstanceDiagnostic();

// Loads the module named `libraryName` (the file "lib<libraryName>.so" among the
// modules of the module dictionary), so that its static initialisers run (they
// register what the module serves by name, such as command creators). S_OK when it
// is loaded (now or before); E_INVALIDARG for a null or empty name or one with
// characters other than letters, digits, '_' and '-'; E_FAIL when no module of
// the dictionary has that name or it cannot be loaded (see
// DRXGetCreateInstanceDiagnostic). Modules are never unloaded.
DRX_HOST_API HRESULT DRXLoadModuleByName(const char* libraryName);

// Serves `clsid` from code already in the process, before the module dictionary
// is consulted. The first registration of an identifier wins (false otherwise).
DRX_HOST_API bool DRXRegisterClassObject(const CLSID& clsid, DRXGetClassObjectFunction getClassObject) noexcept;

// Test switches, each for the next DRXCreateInstance only: fail with `code`
// (*out null), or succeed with S_OK and *out == nullptr. A call that consumes the
// switch loads nothing.
DRX_HOST_API void DRXFailNextCreateInstance(HRESULT code) noexcept;
DRX_HOST_API void DRXSucceedNextCreateInstanceWithNull() noexcept;
DRX_HOST_API void DRXClearCreateInstanceSwitches() noexcept;

// ---- helpers for modules --------------------------------------------------------

// A class factory that creates `Impl` with its default constructor (allocated
// through DRXNew), asks it for the interface and releases its own reference.
template <class Impl>
class DRXClassFactoryOf : public IClassFactory {
 public:
  HRESULT CreateInstance(DRXBaseUnknown* /*outer*/, const IID& iid, void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    Impl* object = DRXNew<Impl>();
    if (!object) return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  HRESULT LockServer(int /*lock*/) override { return S_OK; }
};

// Body of a module's DRXDllGetClassObject: E_NOTIMPL unless `requested` is
// `own`; otherwise a new `Factory` asked for `iid` (E_OUTOFMEMORY when it cannot
// be allocated).
template <class Factory>
HRESULT DRXServeClassObject(const CLSID& requested, const CLSID& own, const IID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (requested != own) return E_NOTIMPL;
  Factory* factory = DRXNew<Factory>();
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}
