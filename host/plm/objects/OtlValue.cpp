/*
 * Converts property values both ways between the store's typed Value and COM's VARIANT, and dates
 * between milliseconds since 1970 and OLE day numbers. Outwards, KrValueToVariant switches on the
 * stored type. Inwards, KrVariantToValue resolves references, has OLE convert to the wanted type
 * if there is one, and leaves reading the result to Plain. No state is kept between calls.
 */
#include "host/plm/objects/OtlValue.h"

#include <atlbase.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

using kr::store::Value;
using kr::store::ValueType;

constexpr double kMsPerDay = 86400000.0;
constexpr std::int64_t kEpochOffsetDays = 25569;  // 1970-01-01 as an OLE day

// The target kind for VariantChangeType. Integer asks for VT_I8, so a VT_I4 written by
// KrValueToVariant is widened on its way back.
VARTYPE VarTypeOf(ValueType type) {
    switch (type) {
        case ValueType::Text:
            return VT_BSTR;
        case ValueType::Integer:
            return VT_I8;
        case ValueType::Real:
            return VT_R8;
        case ValueType::Date:
            return VT_DATE;
        case ValueType::Boolean:
            return VT_BOOL;
        case ValueType::Empty:
            break;
    }
    return VT_EMPTY;
}

// The value of a VARIANT that already has one of the plain kinds.
HRESULT Plain(const VARIANT& v, Value& out) {
    switch (v.vt) {
        case VT_EMPTY:
        case VT_NULL:
            out = Value();
            return S_OK;
        case VT_BSTR:
            // A null BSTR reads as empty text. The length comes from the BSTR's own prefix, so
            // embedded nulls survive.
            out = Value(std::wstring(v.bstrVal ? v.bstrVal : L"", v.bstrVal ? SysStringLen(v.bstrVal) : 0));
            return S_OK;
        case VT_I1:
            out = Value(static_cast<std::int64_t>(v.cVal));
            return S_OK;
        case VT_UI1:
            out = Value(static_cast<std::int64_t>(v.bVal));
            return S_OK;
        case VT_I2:
            out = Value(static_cast<std::int64_t>(v.iVal));
            return S_OK;
        case VT_UI2:
            out = Value(static_cast<std::int64_t>(v.uiVal));
            return S_OK;
        case VT_I4:
            out = Value(static_cast<std::int64_t>(v.lVal));
            return S_OK;
        case VT_INT:
            out = Value(static_cast<std::int64_t>(v.intVal));
            return S_OK;
        case VT_UI4:
            out = Value(static_cast<std::int64_t>(v.ulVal));
            return S_OK;
        case VT_UINT:
            out = Value(static_cast<std::int64_t>(v.uintVal));
            return S_OK;
        case VT_I8:
            out = Value(static_cast<std::int64_t>(v.llVal));
            return S_OK;
        case VT_UI8:
            // The store's integers are signed: 9223372036854775808 would turn negative in the cast
            // below.
            if (v.ullVal > static_cast<ULONGLONG>(std::numeric_limits<std::int64_t>::max()))
                return DISP_E_OVERFLOW;
            out = Value(static_cast<std::int64_t>(v.ullVal));
            return S_OK;
        case VT_R4:
            out = Value(static_cast<double>(v.fltVal));
            return S_OK;
        case VT_R8:
            out = Value(v.dblVal);
            return S_OK;
        case VT_DATE:
            out = Value(KrDateFromOle(v.date));
            return S_OK;
        case VT_BOOL:
            // VARIANT_TRUE is -1, but callers may pass 1; comparing with VARIANT_FALSE takes every
            // non-zero value as true.
            out = Value(v.boolVal != VARIANT_FALSE);
            return S_OK;
        // Besides objects and arrays, VT_CY and VT_DECIMAL end here when no type was asked for;
        // with a type they are converted before Plain sees them.
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

}  // namespace

// Splits the instant into whole days and the time of day, since OLE signs the two differently.
// 1970-01-01 06:00 is 21600000 ms: day 0, rest 21600000, giving 25569.25.
DATE KrDateToOle(kr::store::Date date) {
    const std::int64_t ms = date.time_since_epoch().count();
    const std::int64_t msPerDay = static_cast<std::int64_t>(kMsPerDay);
    std::int64_t days = ms / msPerDay;
    std::int64_t rest = ms % msPerDay;
    // Integer division truncates towards zero, so an instant before 1970 needs its day moved down.
    // For -21600000 ms, day 0 and rest -21600000 become day -1 and rest 64800000, giving 25568.75
    // (1969-12-31 18:00).
    if (rest < 0) {
        rest += msPerDay;
        --days;
    }
    const double day = static_cast<double>(days + kEpochOffsetDays);
    const double fraction = static_cast<double>(rest) / kMsPerDay;
    // Before 1899-12-30 the fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00.
    return day >= 0 ? day + fraction : day - fraction;
}

kr::store::Date KrDateFromOle(DATE date) {
    // Cuts towards zero, because the fraction counts forward on negative dates too: -1.25 is day
    // -1 plus 0.25, where floor would give day -2. The fraction is then taken without its sign.
    const double day = date >= 0 ? std::floor(date) : std::ceil(date);
    const double fraction = std::fabs(date - day);
    // Most times of day have no exact binary fraction, so the milliseconds are rounded; plain
    // truncation could lose one and break the round trip with KrDateToOle.
    const auto ms = static_cast<std::int64_t>((day - kEpochOffsetDays) * kMsPerDay) +
                    static_cast<std::int64_t>(std::llround(fraction * kMsPerDay));
    return kr::store::Date(std::chrono::milliseconds(ms));
}

HRESULT KrValueToVariant(const Value& value, VARIANT* pOut) { return KrValueToVariant(kr::store::ValueView(value), pOut); }

HRESULT KrValueToVariant(const kr::store::ValueView& value, VARIANT* pOut) {
    if (pOut == nullptr) return E_POINTER;
    // Sets VT_EMPTY, which is already the answer for an empty value and what the caller finds if
    // the text allocation fails. The VARIANT must be initialised.
    VariantClear(pOut);
    switch (value.type()) {
        case ValueType::Empty:
            break;
        case ValueType::Text: {
            const std::wstring_view text = value.text();
            BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            if (b == nullptr) return E_OUTOFMEMORY;
            pOut->vt = VT_BSTR;
            pOut->bstrVal = b;
            break;
        }
        case ValueType::Integer: {
            const std::int64_t n = value.integer();
            // The bounds are inclusive: 2147483647 goes out as VT_I4, 2147483648 as VT_I8.
            if (n >= std::numeric_limits<LONG>::min() && n <= std::numeric_limits<LONG>::max()) {
                pOut->vt = VT_I4;
                pOut->lVal = static_cast<LONG>(n);
            } else {
                pOut->vt = VT_I8;
                pOut->llVal = n;
            }
            break;
        }
        case ValueType::Real:
            pOut->vt = VT_R8;
            pOut->dblVal = value.real();
            break;
        case ValueType::Date:
            pOut->vt = VT_DATE;
            pOut->date = KrDateToOle(value.date());
            break;
        case ValueType::Boolean:
            pOut->vt = VT_BOOL;
            pOut->boolVal = value.boolean() ? VARIANT_TRUE : VARIANT_FALSE;
            break;
    }
    return S_OK;
}

// For example, the text "12" with type Integer is copied, changed to VT_I8 and read as 12. On
// failure out keeps its old value.
HRESULT KrVariantToValue(const VARIANT& in, std::optional<ValueType> type, Value& out) {
    CComVariant plain;
    // Plain compares vt exactly, so a VT_BYREF flag left in place would match none of its cases.
    HRESULT hr = VariantCopyInd(&plain, &in);
    if (FAILED(hr)) return hr;
    // Empty and null must skip the conversion: VariantChangeType would make 0 or "" out of
    // VT_EMPTY and refuse VT_NULL, and an unset property would not stay unset.
    if (plain.vt == VT_EMPTY || plain.vt == VT_NULL || !type || *type == ValueType::Empty)
        return Plain(plain, out);
    const VARTYPE wanted = VarTypeOf(*type);
    if (plain.vt != wanted) {
        CComVariant converted;
        hr = VariantChangeType(&converted, &plain, 0, wanted);
        // An overflow, such as the real 1e30 asked for as an integer, is reported as a mismatch as
        // well.
        if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
        return Plain(converted, out);
    }
    return Plain(plain, out);
}
