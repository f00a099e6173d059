// The DLLs' exports, looked up by name, for the Windows-side tests that load
// both builds at run time.
#pragma once

#include <windows.h>

#include <cstdint>

#include "include/vxlrcv.h"

template <typename Fn> Fn Find(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

using NoArgs = int32_t(__stdcall*)();
using OneArg = int32_t(__stdcall*)(int32_t);
using TwoArgs = int32_t(__stdcall*)(int32_t, int32_t);
using ThreeArgs = int32_t(__stdcall*)(int32_t, int32_t, int32_t);
using Fetch = int32_t(__stdcall*)(int32_t, InfoRecord*);
using Counts = void(__stdcall*)(int32_t*, int32_t*);
using Detect = int32_t(__stdcall*)(CardSettings*);
using Init = int32_t(__stdcall*)(void*, UINT);
