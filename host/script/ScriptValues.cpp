/*
 * Converts VARIANTs to script values and back. KrPushVariant leaves one value on the stack, or
 * none when it fails; KrGetVariant fills a VARIANT the caller then owns. Arrays and dates are
 * copied in both directions, while other objects and functions cross as references through the
 * dispatch and script-object code. KrInstallValueSupport has to run first in each heap, because
 * telling a Date from other objects already needs its helpers.
 */
#include "host/script/ScriptValues.h"

#include <cmath>
#include <cstdint>

#include "host/script/ScriptDispatch.h"
#include "host/script/ScriptObject.h"
#include "host/script/ScriptText.h"

namespace {

constexpr const char* kDates = "krDates";
constexpr int kMaxDepth = 64;  // nesting of arrays, against arrays that hold themselves

// Engine-side date helpers, made once per heap: local-time parts of a Date and back.
constexpr const char* kDateHelpers =
    "({"
    " make: function (y, mo, d, h, mi, s) {"
    "   var t = new Date(2000, 0, 1, 0, 0, 0, 0); t.setFullYear(y, mo, d); t.setHours(h, mi, s, 0); return "
    "t; },"
    " parts: function (t) {"
    "   var v = t.getTime(); if (v !== v) return null;"
    "   return [t.getFullYear(), t.getMonth(), t.getDate(), t.getHours(), t.getMinutes(), t.getSeconds()]; },"
    " isDate: (function () { var ts = Object.prototype.toString;"
    "   return function (v) { return ts.call(v) === '[object Date]'; }; })()"
    "})";

// Leaves just the helper function; the two removes take out the helpers object and the stash below
// it.
void PushDateHelper(duk_context* ctx, const char* name) {
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kDates);
    duk_get_prop_string(ctx, -1, name);
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
}

// Passes the clock time through unchanged, as a DATE has no time zone and the helper builds a
// local time. Script months start at 0, so 1 March 2024 becomes make(2024, 2, 1, 0, 0, 0).
// Fractions of a second are not passed on.
bool PushDate(duk_context* ctx, DATE date, std::wstring& error) {
    SYSTEMTIME st{};
    if (!VariantTimeToSystemTime(date, &st)) {
        error = L"date out of range";
        return false;
    }
    PushDateHelper(ctx, "make");
    for (int part :
         {int(st.wYear), st.wMonth - 1, int(st.wDay), int(st.wHour), int(st.wMinute), int(st.wSecond)})
        duk_push_int(ctx, part);
    duk_call(ctx, 6);
    return true;
}

// On failure the half-built array is popped, so the stack is as before. A null array becomes null.
bool PushArray(duk_context* ctx, SAFEARRAY* array, VARTYPE type, std::wstring& error) {
    if (array == nullptr) {
        duk_push_null(ctx);
        return true;
    }
    if (SafeArrayGetDim(array) != 1) {
        error = L"arrays of more than one dimension have no script form";
        return false;
    }
    // These start values describe an empty array, so the loop does nothing if the bounds cannot be
    // read.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    VARTYPE elementType = type & VT_TYPEMASK;
    // When the array does not tell its element type, the type flags of the VARIANT decide.
    if (FAILED(SafeArrayGetVartype(array, &elementType))) elementType = type & VT_TYPEMASK;
    duk_idx_t result = duk_push_array(ctx);
    for (LONG i = lower; i <= upper; ++i) {
        VARIANT element;
        VariantInit(&element);
        // A VARIANT element fills the whole struct; other types are written straight into its
        // value part.
        HRESULT hr = elementType == VT_VARIANT ? SafeArrayGetElement(array, &i, &element)
                                               : SafeArrayGetElement(array, &i, &element.llVal);
        // The type is set after a successful read, so VariantClear frees a string or reference
        // only when one really arrived.
        if (SUCCEEDED(hr) && elementType != VT_VARIANT) element.vt = elementType;
        bool pushed = SUCCEEDED(hr) && KrPushVariant(ctx, element, error);
        VariantClear(&element);
        if (!pushed) {
            if (error.empty()) error = L"array element unreadable";
            duk_pop(ctx);
            return false;
        }
        // Script arrays start at 0: bounds 1 to 3 become indexes 0 to 2.
        duk_put_prop_index(ctx, result, static_cast<duk_uarridx_t>(i - lower));
    }
    return true;
}

// Declared ahead because GetArray and GetVariant call each other.
bool GetVariant(duk_context* ctx, duk_idx_t idx, VARIANT* out, std::wstring& error, int depth);

// Builds a zero-based array of VARIANTs. Holes read as undefined and so become VT_EMPTY. out is
// written at the very end, so a failure leaves it empty. idx must be absolute, which GetVariant
// sees to.
bool GetArray(duk_context* ctx, duk_idx_t idx, VARIANT* out, std::wstring& error, int depth) {
    const auto length = static_cast<ULONG>(duk_get_length(ctx, idx));
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, length);
    if (array == nullptr) {
        error = L"out of memory";
        return false;
    }
    for (ULONG i = 0; i < length; ++i) {
        duk_get_prop_index(ctx, idx, i);
        VARIANT element;
        VariantInit(&element);
        bool ok = GetVariant(ctx, -1, &element, error, depth + 1);
        duk_pop(ctx);
        LONG index = static_cast<LONG>(i);
        // SafeArrayPutElement stores a copy, so the local element is cleared whether or not it
        // succeeded.
        if (ok) ok = SUCCEEDED(SafeArrayPutElement(array, &index, &element));
        VariantClear(&element);
        if (!ok) {
            SafeArrayDestroy(array);
            if (error.empty()) error = L"array element unreadable";
            return false;
        }
    }
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
    return true;
}

bool GetDate(duk_context* ctx, duk_idx_t idx, VARIANT* out, std::wstring& error) {
    PushDateHelper(ctx, "parts");
    duk_dup(ctx, idx);
    duk_call(ctx, 1);
    if (duk_is_null(ctx, -1)) {
        duk_pop(ctx);
        out->vt = VT_NULL;  // an invalid Date has no value
        return true;
    }
    int parts[6];
    for (int i = 0; i < 6; ++i) {
        duk_get_prop_index(ctx, -1, i);
        parts[i] = duk_to_int(ctx, -1);
        duk_pop(ctx);
    }
    duk_pop(ctx);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(parts[0]);
    // Script months run from 0 to 11, those of SYSTEMTIME from 1 to 12.
    st.wMonth = static_cast<WORD>(parts[1] + 1);
    st.wDay = static_cast<WORD>(parts[2]);
    st.wHour = static_cast<WORD>(parts[3]);
    st.wMinute = static_cast<WORD>(parts[4]);
    st.wSecond = static_cast<WORD>(parts[5]);
    DATE date = 0;
    // The year is judged as an int, before its WORD form is used: the script year -63536 would
    // otherwise pass as 2000.
    if (parts[0] < 100 || parts[0] > 9999 || !SystemTimeToVariantTime(&st, &date)) {
        error = L"date out of the range of a VARIANT date";
        return false;
    }
    out->vt = VT_DATE;
    out->date = date;
    return true;
}

// The helper uses the Object.prototype.toString it captured at set-up, so a script that replaces
// that method later does not change the answer.
bool IsDate(duk_context* ctx, duk_idx_t idx) {
    PushDateHelper(ctx, "isDate");
    duk_dup(ctx, idx);
    duk_call(ctx, 1);
    bool date = duk_get_boolean(ctx, -1);
    duk_pop(ctx);
    return date;
}

bool GetVariant(duk_context* ctx, duk_idx_t idx, VARIANT* out, std::wstring& error, int depth) {
    // The helpers push values of their own, which would shift a relative index.
    idx = duk_normalize_index(ctx, idx);
    if (depth > kMaxDepth) {
        error = L"value nested too deeply (an array that holds itself?)";
        return false;
    }
    switch (duk_get_type(ctx, idx)) {
        case DUK_TYPE_NONE:
        case DUK_TYPE_UNDEFINED:
            out->vt = VT_EMPTY;
            return true;
        case DUK_TYPE_NULL:
            out->vt = VT_NULL;
            return true;
        case DUK_TYPE_BOOLEAN:
            out->vt = VT_BOOL;
            out->boolVal = duk_get_boolean(ctx, idx) ? VARIANT_TRUE : VARIANT_FALSE;
            return true;
        case DUK_TYPE_NUMBER: {
            double number = duk_get_number(ctx, idx);
            // Whole numbers that fit 32 bits become VT_I4: 3.0 gives 3, while 2147483648 and 0.5
            // stay VT_R8. NaN fails the first comparison and infinity the range. Negative zero
            // stays a double, since an integer would lose its sign.
            if (number == std::trunc(number) && number >= INT32_MIN && number <= INT32_MAX &&
                !(number == 0 && std::signbit(number))) {
                out->vt = VT_I4;
                out->lVal = static_cast<LONG>(number);
            } else {
                out->vt = VT_R8;
                out->dblVal = number;
            }
            return true;
        }
        case DUK_TYPE_STRING: {
            // The engine reports symbols as strings, so they must be sorted out before the text is
            // read.
            if (duk_is_symbol(ctx, idx)) {
                error = L"a symbol has no VARIANT form";
                return false;
            }
            duk_size_t length = 0;
            const char* text = duk_get_lstring(ctx, idx, &length);
            std::wstring wide = KrFromScriptString(std::string_view(text, length));
            out->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
            if (out->bstrVal == nullptr) {
                error = L"out of memory";
                return false;
            }
            // Set after the allocation, so a failure leaves out as VT_EMPTY. The explicit length
            // keeps embedded null characters.
            out->vt = VT_BSTR;
            return true;
        }
        case DUK_TYPE_OBJECT:
        case DUK_TYPE_LIGHTFUNC: {
            // The order of the tests matters. A host object goes back as itself, arrays and dates
            // are copied, and what remains, plain objects and functions, gets a wrapper. The
            // pointer here is borrowed, hence the AddRef.
            if (IDispatch* object = KrScriptDispatchOf(ctx, idx)) {
                object->AddRef();
                out->vt = VT_DISPATCH;
                out->pdispVal = object;
                return true;
            }
            if (duk_is_array(ctx, idx)) return GetArray(ctx, idx, out, error, depth);
            if (IsDate(ctx, idx)) return GetDate(ctx, idx, out, error);
            // Already a new reference, so it goes to the caller without an AddRef.
            IDispatch* wrapper = KrWrapScriptObject(ctx, idx);
            if (wrapper == nullptr) {
                error = L"out of memory";
                return false;
            }
            out->vt = VT_DISPATCH;
            out->pdispVal = wrapper;
            return true;
        }
        default:
            error = L"a value of this kind (buffer, pointer) has no VARIANT form";
            return false;
    }
}

}  // namespace

// Raises engine errors to its caller, so it belongs inside a protected call, as in SetUpEngine.
void KrInstallValueSupport(duk_context* ctx) {
    duk_push_heap_stash(ctx);
    duk_eval_string(ctx, kDateHelpers);
    duk_put_prop_string(ctx, -2, kDates);
    duk_pop(ctx);
}

bool KrPushVariant(duk_context* ctx, const VARIANT& value, std::wstring& error) {
    // Comes first because this flag combines with others, including the array flag. The copy is no
    // longer a reference, so the recursion ends after one step.
    if (value.vt & VT_BYREF) {
        VARIANT direct;
        VariantInit(&direct);
        if (FAILED(VariantCopyInd(&direct, &value))) {
            error = L"a reference that cannot be read";
            return false;
        }
        bool pushed = KrPushVariant(ctx, direct, error);
        VariantClear(&direct);
        return pushed;
    }
    // The array flag is part of vt, so no case of the switch would match an array.
    if (value.vt & VT_ARRAY) return PushArray(ctx, value.parray, value.vt, error);
    switch (value.vt) {
        case VT_EMPTY:
            duk_push_undefined(ctx);
            return true;
        case VT_NULL:
            duk_push_null(ctx);
            return true;
        case VT_BOOL:
            duk_push_boolean(ctx, value.boolVal != VARIANT_FALSE);
            return true;
        case VT_BSTR: {
            // A null BSTR is an empty string by convention, and SysStringLen answers 0 for it.
            std::string text = KrToScriptString(
                std::wstring_view(value.bstrVal ? value.bstrVal : L"", SysStringLen(value.bstrVal)));
            duk_push_lstring(ctx, text.data(), text.size());
            return true;
        }
        case VT_DATE:
            return PushDate(ctx, value.date, error);
        case VT_DISPATCH:
            if (value.pdispVal == nullptr)
                duk_push_null(ctx);
            else if (!KrPushScriptObjectOf(ctx, value.pdispVal))  // a script object of this heap itself
                KrPushDispatch(ctx, value.pdispVal);
            return true;
        case VT_UNKNOWN: {
            if (value.punkVal == nullptr) {
                duk_push_null(ctx);
                return true;
            }
            IDispatch* object = nullptr;
            if (FAILED(value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object)))) {
                error = L"an object without IDispatch cannot reach a script";
                return false;
            }
            // Sent round again as VT_DISPATCH, so script objects are recognised here too.
            // asDispatch merely borrows the pointer; the Release below balances QueryInterface.
            VARIANT asDispatch;
            asDispatch.vt = VT_DISPATCH;
            asDispatch.pdispVal = object;
            bool pushed = KrPushVariant(ctx, asDispatch, error);
            object->Release();
            return pushed;
        }
        case VT_ERROR:
            // A left-out optional argument is an absent one.
            if (value.scode == DISP_E_PARAMNOTFOUND)
                duk_push_undefined(ctx);
            else
                duk_push_number(ctx, value.scode);
            return true;
        default: {
            VARIANT number;
            VariantInit(&number);
            // Takes the remaining number types through a double, so a 64-bit integer beyond 2^53
            // may lose its last digits.
            if (FAILED(VariantChangeType(&number, &value, 0, VT_R8))) {
                error = L"a VARIANT of type " + std::to_wstring(value.vt) + L" has no script form";
                return false;
            }
            duk_push_number(ctx, number.dblVal);
            return true;
        }
    }
}

// Initialises out without freeing its old content, so it must not hold a string or reference.
// After a failure it is VT_EMPTY.
bool KrGetVariant(duk_context* ctx, duk_idx_t idx, VARIANT* out, std::wstring& error) {
    VariantInit(out);
    return GetVariant(ctx, idx, out, error, 0);
}

// Never returns, since duk_throw leaves the function; the return type lets callers write it as
// their return statement. The message goes through "%s", so percent signs in it stay plain text.
duk_ret_t KrThrowTop(duk_context* ctx, duk_errcode_t kind, HRESULT hr) {
    duk_push_error_object_raw(ctx, kind, nullptr, 0, "%s", duk_safe_to_string(ctx, -1));
    duk_push_int(ctx, hr);
    duk_put_prop_string(ctx, -2, "number");
    return duk_throw(ctx);
}
