// Script values that leave the script as objects (a plain object, a function): an IDispatch whose
// members are the value's properties (names match with case, as the script language does). A
// method call calls the property with the object as `this`; DISPID_VALUE called as a method calls
// the value itself when it is a function, read as a property gives its text. Errors of the script
// answer DISP_E_EXCEPTION with the message ("file:line: ...") in EXCEPINFO. The object keeps the
// script's engine alive; pushed back into the same engine it is the value itself again.
#pragma once

#include <oaidl.h>

#include <duktape.h>

// A new reference to an IDispatch for the value at idx; null when out of memory.
IDispatch* KrWrapScriptObject(duk_context* ctx, duk_idx_t idx);
// When object stands for a value of this engine, pushes that value and answers true.
bool KrPushScriptObjectOf(duk_context* ctx, IDispatch* object);
