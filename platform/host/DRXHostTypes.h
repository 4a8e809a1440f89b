// Basic scalar types and status codes of the host runtime.
//
// Status codes follow the usual component conventions: a negative HRESULT is a
// failure, zero or a positive value a success. The values are the common ones,
// so that codes passed through unchanged keep their meaning everywhere.
#pragma once

#include <cstdint>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using DRXLONG32 = std::int32_t;
using DRXULONG32 = std::uint32_t;

#ifndef S_OK
#define S_OK (static_cast<HRESULT>(0x00000000L))
#endif
#ifndef S_FALSE
#define S_FALSE (static_cast<HRESULT>(0x00000001L))
#endif
#ifndef E_NOTIMPL
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001UL))
#endif
#ifndef E_NOINTERFACE
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002UL))
#endif
#ifndef E_FAIL
#define E_FAIL (static_cast<HRESULT>(0x80004005UL))
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000EUL))
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057UL))
#endif

#ifndef SUCCEEDED
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#endif
#ifndef FAILED
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#endif
