// The words of the error display: one line per record.
#include <atlbase.h>

#include <cstdio>

#include "host/plm/errors/ErrorService.h"
#include "host/plm/objects/OtlObjects.h"

namespace {

// Turns an error record into the single line the reporter shows. The code selects a sentence from
// a fixed table, or a general one when it is not listed; then come the object, the parameters the
// sentence has not used, and the code with its source in brackets. Reading the record does not
// change it, and missing parts are simply left out.
struct CodeText {
    HRESULT code;
    const wchar_t* text;
};

// "%1" stands for the record's first parameter.
constexpr CodeText kTexts[] = {
    {static_cast<HRESULT>(0x83060100u), L"A property is missing."},
    {static_cast<HRESULT>(0x83060101u), L"The object no longer exists."},
    {static_cast<HRESULT>(0x83060109u), L"The destination already holds this object by that link."},
    {static_cast<HRESULT>(0x83060118u), L"The state of %1 does not allow this change."},
    {static_cast<HRESULT>(0x83060119u), L"The object is a revision cut off from its revision chain."},
    {static_cast<HRESULT>(0x83060400u), L"You have no right to do this."},
    {static_cast<HRESULT>(0x83060401u), L"Nobody is logged on."},
    {static_cast<HRESULT>(0x82040002u), L"The destination does not take these items."},
    {E_INVALIDARG, L"A value passed to the operation is not valid."},
    {E_POINTER, L"A required object is missing."},
    {E_OUTOFMEMORY, L"There is not enough memory."},
    {E_ACCESSDENIED, L"Access is denied."},
};

std::vector<std::wstring> Parameters(IKrErrorRecord* record) {
    std::vector<std::wstring> out;
    CComPtr<IKrStringArray> strings;
    if (FAILED(record->get_parameters(&strings)) || !strings) return out;
    LONG n = 0;
    strings->get_string_count(&n);
    for (LONG i = 0; i < n; ++i) {
        CComBSTR s;
        strings->get_string(i, &s);
        out.emplace_back(s ? std::wstring(s, s.Length()) : std::wstring());
    }
    return out;
}

}  // namespace

// For example, code 0x83060118 with parameters Released and A, source Save:12 and no object gives:
// The state of "Released" does not allow this change. (A) [0x83060118, Save:12].
std::wstring KrErrorRecordText(IKrErrorRecord* record) {
    if (record == nullptr) return {};
    HRESULT code = S_OK;
    record->get_code(&code);
    std::vector<std::wstring> params = Parameters(record);

    // Stays in place when no table entry has the code.
    std::wstring text = L"The operation failed.";
    bool usedFirst = false;
    for (const CodeText& t : kTexts) {
        if (t.code != code) continue;
        text = t.text;
        if (const size_t at = text.find(L"%1"); at != std::wstring::npos) {
            text.replace(at, 2,
                         params.empty() ? std::wstring(L"the object") : L"\"" + params.front() + L"\"");
            // Remembers that the sentence already quotes the first parameter, so the details below
            // start at the second. Without parameters the sentence says "the object" instead.
            usedFirst = !params.empty();
        }
        break;
    }

    CComPtr<IDispatch> object;
    if (SUCCEEDED(record->get_object(&object)) && object)
        text += L" Object: " + KrDescribeObject(object) + L".";
    std::wstring details;
    for (size_t i = usedFirst ? 1 : 0; i < params.size(); ++i)
        details += (details.empty() ? L"" : L", ") + params[i];
    if (!details.empty()) text += L" (" + details + L")";

    wchar_t number[16];
    // The cast makes a negative HRESULT print as eight hex digits; with "0x" and the closing zero
    // that takes 11 of the 16 characters.
    std::swprintf(number, 16, L"0x%08X", static_cast<unsigned>(code));
    CComBSTR source;
    record->get_source(&source);
    text += L" [" + std::wstring(number);
    if (source && source.Length() > 0) text += L", " + std::wstring(source, source.Length());
    text += L"]";
    return text;
}
