// VARIANTs and script values. Call these only inside a protected call of the heap: engine errors
// (a script getter, memory) unwind to it.
//
//   VARIANT              script
//   VT_EMPTY             undefined (and undefined gives VT_EMPTY)
//   VT_NULL              null
//   numbers, VT_CY ...   number; a number gives VT_I4 when it is a 32-bit integer, else VT_R8
//   VT_BOOL              boolean
//   VT_BSTR              string
//   VT_DATE              Date, in local time (a DATE has no time zone)
//   VT_DISPATCH          an object whose members go through GetIDsOfNames/Invoke; it gives the
//                        same IDispatch back. A null pointer is null.
//   VT_ARRAY | x         array (one dimension); an array gives VT_ARRAY | VT_VARIANT
//   other objects        VT_DISPATCH of an object that calls back into the script
//   by reference         as the value referred to
#pragma once

#include <oleauto.h>

#include <string>

#include <duktape.h>

bool KrPushVariant(duk_context* ctx, const VARIANT& value, std::wstring& error);
// The value at idx into out (empty on entry); false, out left empty, with a message.
bool KrGetVariant(duk_context* ctx, duk_idx_t idx, VARIANT* out, std::wstring& error);

// Sets up what the conversions need in a new heap.
void KrInstallValueSupport(duk_context* ctx);

// Ends a host function of the engine by throwing the error whose message is on top of the stack:
// an Error of that kind whose "number" is hr (as JScript's errors carry it). Call it from a frame
// without live C++ objects: the engine unwinds with longjmp.
duk_ret_t KrThrowTop(duk_context* ctx, duk_errcode_t kind, HRESULT hr);
