// IDispatch objects inside scripts: a script object stands for the IDispatch (holding one
// reference until the engine collects it); reading a member is a property get, writing it a
// property put, calling it a method call, each through GetIDsOfNames and Invoke. A member that
// does not answer as a property reads as a function that calls it as a method. The object's
// DISPID_VALUE gives its text (toString, valueOf). Unknown names read as undefined; writing one
// throws. Also the JScript global ActiveXObject(progId), which creates a registered class.
#pragma once

#include <oaidl.h>

#include <duktape.h>

void KrInstallDispatchSupport(duk_context* ctx);
void KrPushDispatch(duk_context* ctx, IDispatch* object);
// The IDispatch a script object at idx stands for (no reference added), or null.
IDispatch* KrScriptDispatchOf(duk_context* ctx, duk_idx_t idx);
