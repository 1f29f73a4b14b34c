/*
 * Lets Duktape scripts use COM objects and finds the COM object again behind a script value. Each
 * IDispatch is wrapped in a proxy whose target carries a hidden handle; reads, writes and "in"
 * tests reach shared traps that turn the handle into the object, look the name up and call Invoke.
 * KrInstallDispatchSupport must run before the first KrPushDispatch, which fetches the traps from
 * the heap stash. KrScriptHeap keeps the objects and their proxies, so an object with a living
 * proxy gets the same proxy again, and the target's finalizer gives the object back.
 */
#include "host/script/ScriptDispatch.h"

#include <objbase.h>

#include <cwchar>
#include <string>
#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/script/ScriptHeap.h"
#include "host/script/ScriptText.h"
#include "host/script/ScriptValues.h"

// The host functions below follow one pattern: the work (with C++ objects) happens in a helper
// that pushes the result, or a message and returns false; the engine's entry point then throws
// from a frame holding nothing that needs destruction.

namespace {

// Hidden keys (the leading 0xFF byte keeps them out of every script's reach).
constexpr const char* kHandle = "\xFFkrHandle";        // on the proxy's target: the object's handle
constexpr const char* kProxy = "\xFFkrProxy";          // on the proxy's target: the proxy
constexpr const char* kTarget = "\xFFkrTarget";        // on a member function: the proxy's target
constexpr const char* kDispId = "\xFFkrDispId";        // on a member function: the member
constexpr const char* kName = "\xFFkrName";            // on a member function: its name
constexpr const char* kHandler = "krDispatchHandler";  // in the heap stash

// What the entry point throws along with the message on the stack. The defaults stand for errors
// found on the script side, such as an argument that cannot be converted; Call replaces both when
// Invoke fails.
struct Failure {
    duk_errcode_t kind = DUK_ERR_TYPE_ERROR;
    HRESULT hr = E_FAIL;
};

std::wstring Hex(HRESULT hr) {
    wchar_t text[16];
    // The unsigned cast gives a failure code its usual eight digits, as in 0x80004005 for E_FAIL;
    // with prefix and terminator that takes 11 of the 16 characters.
    swprintf(text, 16, L"0x%08X", static_cast<unsigned>(hr));
    return text;
}

void PushWide(duk_context* ctx, const std::wstring& text) {
    std::string bytes = KrToScriptString(text);
    duk_push_lstring(ctx, bytes.data(), bytes.size());
}

// A value that is no string gives a null pointer here and so an empty name.
std::wstring KeyName(duk_context* ctx, duk_idx_t idx) {
    duk_size_t length = 0;
    const char* bytes = duk_get_lstring(ctx, idx, &length);
    return KrFromScriptString(std::string_view(bytes ? bytes : "", length));
}

// The pointer is borrowed and callers must not release it. The pop is unconditional because
// Duktape pushes undefined even when the property is missing.
IDispatch* TargetObject(duk_context* ctx, duk_idx_t target) {
    IDispatch* object = nullptr;
    if (duk_get_prop_string(ctx, target, kHandle))
        object = KrScriptHeap::Of(ctx).Object(static_cast<uint32_t>(duk_get_uint(ctx, -1)));
    duk_pop(ctx);
    return object;
}

// hr alone tells whether the name exists.
DISPID Lookup(IDispatch* object, const std::wstring& name, HRESULT& hr) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
    hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

// Calls the member with the arguments at [first, top); pushes its value, or the message.
bool Call(duk_context* ctx, IDispatch* object, DISPID id, const std::wstring& name, WORD flags,
          duk_idx_t first, Failure& failure) {
    // The arguments must be the topmost values. A member call passes first = 0 and takes the whole
    // stack, Get passes the top itself for no arguments, and Set passes 2 with a top of 3 for just
    // the new value.
    const duk_idx_t count = duk_get_top(ctx) - first;
    std::vector<VARIANT> args(static_cast<size_t>(count));
    // All are emptied before the first conversion, so clear may run after a conversion fails
    // halfway.
    for (VARIANT& arg : args) VariantInit(&arg);
    const auto clear = [&] {
        for (VARIANT& arg : args) VariantClear(&arg);
    };
    std::wstring error;
    // With two arguments the script's first goes to args[1] and its second to args[0].
    for (duk_idx_t i = 0; i < count; ++i) {
        // rgvarg holds the arguments last first.
        if (!KrGetVariant(ctx, first + i, &args[static_cast<size_t>(count - 1 - i)], error)) {
            clear();
            PushWide(ctx, name + L": argument " + std::to_wstring(i + 1) + L": " + error);
            return false;
        }
    }
    // IDispatch wants the new value of a property put marked as the named argument
    // DISPID_PROPERTYPUT; other calls have no named arguments.
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    DISPPARAMS params{args.data(), put ? &named : nullptr, static_cast<UINT>(count), put ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    UINT argErr = 0;
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &info, &argErr);
    // The arguments end here for both outcomes; the result and the strings of info are freed on
    // the paths below.
    clear();
    if (FAILED(hr)) {
        std::wstring message = name + L": ";
        if (hr == DISP_E_EXCEPTION) {
            // A server may put off filling in the texts until asked, so this must come before the
            // description is read.
            if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
            // scode may be 0 when the server reports by wCode instead; the general exception code
            // is kept then.
            hr = info.scode ? info.scode : hr;
            message += info.bstrDescription && *info.bstrDescription ? info.bstrDescription : L"exception";
        } else if (hr == DISP_E_TYPEMISMATCH && argErr < static_cast<UINT>(count)) {
            // argErr counts in the reversed array: of three arguments, index 0 is the third, and 3
            // - 0 gives the number the script's author knows.
            message += L"argument " + std::to_wstring(count - argErr) + L" has the wrong type";
        } else if (hr == DISP_E_BADPARAMCOUNT) {
            message += L"wrong number of arguments";
        } else {
            message += L"failed";
        }
        message += L" (" + Hex(hr) + L")";
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        VariantClear(&result);
        // Get looks at this code to tell a method from a failed property.
        failure.hr = hr;
        failure.kind = DUK_ERR_ERROR;
        PushWide(ctx, message);
        return false;
    }
    bool pushed = KrPushVariant(ctx, result, error);
    VariantClear(&result);
    if (!pushed) PushWide(ctx, name + L": " + error);
    return pushed;
}

bool Member(duk_context* ctx, Failure& failure) {
    // After the pushes the stack ends in function, target, id, name, hence the indexes -2 and -3
    // for reading from the function. Popping all four leaves just the script's arguments, which
    // Call takes from 0.
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kTarget);
    IDispatch* object = TargetObject(ctx, -1);
    duk_get_prop_string(ctx, -2, kDispId);
    const auto id = static_cast<DISPID>(duk_get_int(ctx, -1));
    duk_get_prop_string(ctx, -3, kName);
    std::wstring name = KeyName(ctx, -1);
    duk_pop_n(ctx, 4);
    if (object == nullptr) {
        PushWide(ctx, name + L": the object is gone");
        return false;
    }
    return Call(ctx, object, id, name, DISPATCH_METHOD, 0, failure);
}

duk_ret_t MemberEntry(duk_context* ctx) {
    Failure failure;
    if (Member(ctx, failure)) return 1;
    return KrThrowTop(ctx, failure.kind, failure.hr);
}

// toString and valueOf of an object without such members: its DISPID_VALUE, or "[object Object]".
bool DefaultValue(duk_context* ctx) {
    duk_push_this(ctx);
    IDispatch* object = KrScriptDispatchOf(ctx, -1);
    duk_pop(ctx);
    if (object) {
        Failure failure;
        const duk_idx_t top = duk_get_top(ctx);
        // An object is no use as a result, since toString and valueOf must deliver a primitive for
        // the conversion to succeed.
        if (Call(ctx, object, DISPID_VALUE, L"value", DISPATCH_METHOD | DISPATCH_PROPERTYGET, top, failure) &&
            !duk_is_object(ctx, -1))
            return true;
        // Drops the error message or the object that Call left, so that a failure here ends in the
        // plain text and is not thrown.
        duk_set_top(ctx, top);
    }
    duk_push_string(ctx, "[object Object]");
    return true;
}

duk_ret_t DefaultValueEntry(duk_context* ctx) {
    DefaultValue(ctx);
    return 1;
}

void PushMember(duk_context* ctx, duk_idx_t target, DISPID id, const std::wstring& name) {
    duk_push_c_function(ctx, MemberEntry, DUK_VARARGS);
    // The function holds the target and ignores "this", so a method stored in a variable still
    // works on its object and keeps it alive.
    duk_dup(ctx, target);
    duk_put_prop_string(ctx, -2, kTarget);
    duk_push_int(ctx, id);
    duk_put_prop_string(ctx, -2, kDispId);
    PushWide(ctx, name);
    duk_put_prop_string(ctx, -2, kName);
}

// get(target, key, receiver)
bool Get(duk_context* ctx, Failure& failure) {
    IDispatch* object = TargetObject(ctx, 0);
    // Duktape counts symbols as strings, so they need a test of their own; COM members have no
    // such names.
    if (object == nullptr || duk_is_symbol(ctx, 1) || !duk_is_string(ctx, 1)) {
        duk_push_undefined(ctx);
        return true;
    }
    std::wstring name = KeyName(ctx, 1);
    HRESULT hr = S_OK;
    DISPID id = Lookup(object, name, hr);
    if (FAILED(hr)) {
        // Without these two, joining the object to a string would throw a TypeError.
        if (name == L"toString" || name == L"valueOf")
            duk_push_c_function(ctx, DefaultValueEntry, 0);
        else
            duk_push_undefined(ctx);
        return true;
    }
    // Fixes the stack at the three trap arguments, so that first is 3 and whatever Call leaves can
    // be cut off again.
    duk_set_top(ctx, 3);
    const duk_idx_t first = duk_get_top(ctx);
    if (Call(ctx, object, id, name, DISPATCH_PROPERTYGET, first, failure)) return true;
    HRESULT why = failure.hr;
    // A method answers a property get like this; the script then calls what it read.
    if (why == DISP_E_MEMBERNOTFOUND || why == DISP_E_BADPARAMCOUNT || why == DISP_E_PARAMNOTOPTIONAL ||
        why == DISP_E_PARAMNOTFOUND) {
        // Removes the message of the failed get. The member function is made anew at each read, so
        // obj.f === obj.f is false for a method.
        duk_set_top(ctx, first);
        PushMember(ctx, 0, id, name);
        return true;
    }
    return false;
}

duk_ret_t GetEntry(duk_context* ctx) {
    Failure failure;
    if (Get(ctx, failure)) return 1;
    return KrThrowTop(ctx, failure.kind, failure.hr);
}

// set(target, key, value, receiver)
bool Set(duk_context* ctx, Failure& failure) {
    IDispatch* object = TargetObject(ctx, 0);
    std::wstring name = duk_is_symbol(ctx, 1) ? std::wstring() : KeyName(ctx, 1);
    // Starts as a failure, so a symbol key, an empty name or a missing object takes the same way
    // out as an unknown name.
    HRESULT hr = E_FAIL;
    DISPID id = object && !name.empty() ? Lookup(object, name, hr) : DISPID_UNKNOWN;
    if (FAILED(hr)) {
        failure.hr = DISP_E_UNKNOWNNAME;
        PushWide(ctx, L"the object has no property '" + name + L"'");
        return false;
    }
    // Drops the receiver, which Call would otherwise pass as a second argument.
    duk_set_top(ctx, 3);
    if (!Call(ctx, object, id, name, DISPATCH_PROPERTYPUT, 2, failure)) return false;
    // The trap has to report success; a false result makes the assignment a TypeError in strict
    // code.
    duk_push_true(ctx);
    return true;
}

duk_ret_t SetEntry(duk_context* ctx) {
    Failure failure;
    if (Set(ctx, failure)) return 1;
    return KrThrowTop(ctx, failure.kind, failure.hr);
}

// has(target, key)
bool Has(duk_context* ctx) {
    IDispatch* object = TargetObject(ctx, 0);
    HRESULT hr = E_FAIL;
    // Only real members count: "toString" in obj can be false although Get answers that name with
    // a function.
    if (object && !duk_is_symbol(ctx, 1) && duk_is_string(ctx, 1)) Lookup(object, KeyName(ctx, 1), hr);
    duk_push_boolean(ctx, SUCCEEDED(hr));
    return true;
}

duk_ret_t HasEntry(duk_context* ctx) {
    Has(ctx);
    return 1;
}

// The finalizer of a proxy's target gives the object's reference back.
duk_ret_t FinalizeEntry(duk_context* ctx) {
    // The finalizer is set before the handle, so a target abandoned halfway through KrPushDispatch
    // has none and nothing to release.
    if (duk_get_prop_string(ctx, 0, kHandle))
        KrScriptHeap::Of(ctx).ReleaseObject(static_cast<uint32_t>(duk_get_uint(ctx, -1)));
    return 0;
}

// new ActiveXObject(progId)
bool CreateObject(duk_context* ctx, Failure& failure) {
    std::wstring progId = KeyName(ctx, 0);
    CLSID clsid{};
    if (!KrClassOfProgId(progId.c_str(), clsid)) {
        failure.hr = REGDB_E_CLASSNOTREG;
        PushWide(ctx, L"ActiveXObject: no class '" + progId + L"'");
        return false;
    }
    IDispatch* object = nullptr;
    HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&object));
    if (FAILED(hr) || object == nullptr) {
        // A success code with a null object is turned into a failure, so the script never gets an
        // empty wrapper.
        failure.hr = FAILED(hr) ? hr : E_NOINTERFACE;
        PushWide(ctx, L"ActiveXObject: cannot create '" + progId + L"' (" + Hex(failure.hr) + L")");
        return false;
    }
    KrPushDispatch(ctx, object);
    // Gives back the reference from CoCreateInstance; from here on the one held by the script heap
    // keeps the object alive.
    object->Release();
    return true;
}

duk_ret_t CreateObjectEntry(duk_context* ctx) {
    Failure failure;
    // Checked in the entry point, while no C++ string exists yet, so throwing from here skips no
    // destructor.
    if (!duk_is_string(ctx, 0)) {
        duk_push_string(ctx, "ActiveXObject: a class name is needed");
        return KrThrowTop(ctx, DUK_ERR_TYPE_ERROR, E_INVALIDARG);
    }
    if (CreateObject(ctx, failure)) return 1;
    return KrThrowTop(ctx, DUK_ERR_ERROR, failure.hr);
}

}  // namespace

void KrInstallDispatchSupport(duk_context* ctx) {
    // One handler serves all proxies of the heap. The counts 3, 4 and 2 make Duktape pad or cut
    // the arguments, so the traps can rely on fixed stack positions.
    duk_push_heap_stash(ctx);
    duk_push_object(ctx);
    duk_push_c_function(ctx, GetEntry, 3);
    duk_put_prop_string(ctx, -2, "get");
    duk_push_c_function(ctx, SetEntry, 4);
    duk_put_prop_string(ctx, -2, "set");
    duk_push_c_function(ctx, HasEntry, 2);
    duk_put_prop_string(ctx, -2, "has");
    duk_put_prop_string(ctx, -2, kHandler);
    duk_pop(ctx);

    duk_push_global_object(ctx);
    // Called with new, the function returns an object, which then replaces the fresh "this".
    duk_push_c_function(ctx, CreateObjectEntry, 1);
    duk_put_prop_string(ctx, -2, "ActiveXObject");
    duk_pop(ctx);
}

void KrPushDispatch(duk_context* ctx, IDispatch* object) {
    KrScriptHeap& heap = KrScriptHeap::Of(ctx);
    // Reusing the living proxy keeps identity: the same COM object compares equal to itself in the
    // script.
    if (void* proxy = heap.ProxyOf(object)) {
        duk_push_heapptr(ctx, proxy);
        return;
    }
    const duk_idx_t target = duk_push_object(ctx);
    // Duktape calls a finalizer with the object and a flag for heap destruction, hence two
    // arguments.
    duk_push_c_function(ctx, FinalizeEntry, 2);
    duk_set_finalizer(ctx, target);
    // duk_push_proxy consumes a target and a handler, so a copy goes in and the original stays at
    // its index for the properties set below.
    duk_dup(ctx, target);
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kHandler);
    duk_remove(ctx, -2);
    duk_push_proxy(ctx, 0);  // [target proxy]
    // The target holds its proxy: while the target waits for its finalizer the proxy stays valid,
    // and the finalizer forgets it before either goes away.
    duk_dup_top(ctx);
    // Target and proxy now refer to each other, so reference counting alone cannot free them: the
    // COM object is given back when a mark-and-sweep pass finds the pair unreachable or the heap
    // is destroyed.
    duk_put_prop_string(ctx, target, kProxy);
    // The copy is gone from the stack by now, so -1 is the proxy again, and the heap records it as
    // this object's proxy.
    duk_push_uint(ctx, heap.AddObject(object, duk_get_heapptr(ctx, -1)));
    duk_put_prop_string(ctx, target, kHandle);
    // Leaves only the proxy on the stack, as the caller expects; the proxy keeps the target alive.
    duk_remove(ctx, target);
}

IDispatch* KrScriptDispatchOf(duk_context* ctx, duk_idx_t idx) {
    if (!duk_is_object(ctx, idx)) return nullptr;
    // Hidden keys bypass a proxy's traps in Duktape and are read from its target, so the handle is
    // found through the proxy. An ordinary script object has none and gives null.
    return TargetObject(ctx, idx);
}
