// _com_error and the functions that throw it.
#include <comdef.h>

#include <cwchar>
#include <string>

namespace {

// Texts for the codes ErrorMessage() can name. Null means that the code has no entry here, and the
// caller then builds a numbered text. The literals are static, so a result is not to be freed.
const wchar_t* KnownMessage(HRESULT hr) {
    switch (hr) {
        case S_OK:
            return L"The operation completed successfully";
        case S_FALSE:
            return L"The operation completed with S_FALSE";
        case E_UNEXPECTED:
            return L"Catastrophic failure";
        case E_NOTIMPL:
            return L"Not implemented";
        case E_OUTOFMEMORY:
            return L"Not enough memory";
        case E_INVALIDARG:
            return L"The parameter is incorrect";
        case E_NOINTERFACE:
            return L"No such interface supported";
        case E_POINTER:
            return L"Invalid pointer";
        case E_HANDLE:
            return L"Invalid handle";
        case E_ABORT:
            return L"Operation aborted";
        case E_FAIL:
            return L"Unspecified error";
        case E_ACCESSDENIED:
            return L"Access is denied";
        case E_PENDING:
            return L"The data necessary to complete this operation is not yet available";
        case E_BOUNDS:
            return L"The operation attempted to access data outside the valid range";
        case CLASS_E_NOAGGREGATION:
            return L"Class does not support aggregation";
        case CLASS_E_CLASSNOTAVAILABLE:
            return L"ClassFactory cannot supply requested class";
        case REGDB_E_CLASSNOTREG:
            return L"Class not registered";
        case CO_E_NOTINITIALIZED:
            return L"CoInitialize has not been called";
        case CO_E_CLASSSTRING:
            return L"Invalid class string";
        case DISP_E_UNKNOWNINTERFACE:
            return L"Unknown interface";
        case DISP_E_MEMBERNOTFOUND:
            return L"Member not found";
        case DISP_E_PARAMNOTFOUND:
            return L"Parameter not found";
        case DISP_E_TYPEMISMATCH:
            return L"Type mismatch";
        case DISP_E_UNKNOWNNAME:
            return L"Unknown name";
        case DISP_E_NONAMEDARGS:
            return L"No named arguments";
        case DISP_E_BADVARTYPE:
            return L"Bad variable type";
        case DISP_E_EXCEPTION:
            return L"Exception occurred";
        case DISP_E_OVERFLOW:
            return L"Out of present range";
        case DISP_E_BADINDEX:
            return L"Invalid index";
        case DISP_E_ARRAYISLOCKED:
            return L"Memory is locked";
        case DISP_E_BADPARAMCOUNT:
            return L"Invalid number of parameters";
        case DISP_E_PARAMNOTOPTIONAL:
            return L"Parameter not optional";
        case DISP_E_DIVBYZERO:
            return L"Division by zero";
        default:
            return nullptr;
    }
}

// A heap copy that the destructor and operator= free with delete[]. The nothrow form reports lack
// of memory as null, because the caller is noexcept; size() + 1 takes the closing zero along.
wchar_t* CopyText(const std::wstring& text) {
    wchar_t* copy = new (std::nothrow) wchar_t[text.size() + 1];
    if (copy != nullptr) std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Shared body of Description(), HelpFile() and Source(), which pass their getter as a pointer to
// member. Without an error object, or when the getter fails, the answer is an empty _bstr_t, so
// callers cannot tell a missing text from a failed read.
_bstr_t Fetch(IErrorInfo* info, HRESULT (STDMETHODCALLTYPE IErrorInfo::*getter)(BSTR*)) {
    if (info == nullptr) return _bstr_t();
    BSTR text = nullptr;
    if (FAILED((info->*getter)(&text))) return _bstr_t();
    // false attaches the BSTR instead of copying it: the getter handed over ownership, and the
    // _bstr_t now frees it.
    return _bstr_t(text, false);
}

}  // namespace

_com_error::_com_error(HRESULT hr, IErrorInfo* perrinfo, bool fAddRef) noexcept
    : m_hresult(hr), m_perrinfo(perrinfo), m_pszMsg(nullptr) {
    // With fAddRef false the error takes over the caller's reference; either way the destructor
    // gives back exactly one.
    if (m_perrinfo != nullptr && fAddRef) m_perrinfo->AddRef();
}

// The copy holds its own reference to the error object but does not share the message text, since
// two destructors would then delete the same array. It builds its text when first asked.
_com_error::_com_error(const _com_error& that) noexcept
    : m_hresult(that.m_hresult), m_perrinfo(that.m_perrinfo), m_pszMsg(nullptr) {
    if (m_perrinfo != nullptr) m_perrinfo->AddRef();
}

_com_error::~_com_error() noexcept {
    if (m_perrinfo != nullptr) m_perrinfo->Release();
    delete[] m_pszMsg;
}

_com_error& _com_error::operator=(const _com_error& that) noexcept {
    if (this != &that) {
        // The new reference is taken before the old one is given up: if both errors hold the same
        // IErrorInfo, releasing first could destroy it.
        if (that.m_perrinfo != nullptr) that.m_perrinfo->AddRef();
        if (m_perrinfo != nullptr) m_perrinfo->Release();
        m_hresult = that.m_hresult;
        m_perrinfo = that.m_perrinfo;
        // The cached text belongs to the old code; null makes ErrorMessage() build one for the new
        // code.
        delete[] m_pszMsg;
        m_pszMsg = nullptr;
    }
    return *this;
}

IErrorInfo* _com_error::ErrorInfo() const noexcept {
    // The caller gets a reference of its own and has to release it.
    if (m_perrinfo != nullptr) m_perrinfo->AddRef();
    return m_perrinfo;
}

_bstr_t _com_error::Description() const { return Fetch(m_perrinfo, &IErrorInfo::GetDescription); }
_bstr_t _com_error::HelpFile() const { return Fetch(m_perrinfo, &IErrorInfo::GetHelpFile); }
_bstr_t _com_error::Source() const { return Fetch(m_perrinfo, &IErrorInfo::GetSource); }

DWORD _com_error::HelpContext() const noexcept {
    DWORD context = 0;
    if (m_perrinfo != nullptr) m_perrinfo->GetHelpContext(&context);
    return context;
}

::GUID _com_error::GUID() const noexcept {
    ::GUID guid = GUID_NULL;
    if (m_perrinfo != nullptr) m_perrinfo->GetGUID(&guid);
    return guid;
}

// Builds the text on the first call and keeps it in m_pszMsg, so the pointer holds until the error
// is assigned to or destroyed. If the copy finds no memory the answer is an empty literal, and the
// next call tries again.
const wchar_t* _com_error::ErrorMessage() const noexcept {
    if (m_pszMsg == nullptr) {
        std::wstring text;
        if (const wchar_t* known = KnownMessage(m_hresult)) {
            text = known;
        } else {
            wchar_t buffer[64];
            // A nonzero WCode() takes precedence over the hexadecimal form: 5 gives "IDispatch
            // error #5". With a WCode() of 0, the code 2 gives "Unknown error 0x00000002".
            if (WORD wCode = WCode())
                std::swprintf(buffer, 64, L"IDispatch error #%u", static_cast<unsigned>(wCode));
            else
                std::swprintf(buffer, 64, L"Unknown error 0x%08X", static_cast<unsigned>(m_hresult));
            text = buffer;
        }
        m_pszMsg = CopyText(text);
    }
    return m_pszMsg != nullptr ? m_pszMsg : L"";
}

void __stdcall _com_issue_error(HRESULT hr) { throw _com_error(hr); }

// The object and the interface id are not consulted, so the error is thrown from the code alone.
void __stdcall _com_issue_errorex(HRESULT hr, IUnknown*, REFIID) { throw _com_error(hr); }

void __stdcall _com_raise_error(HRESULT hr, IErrorInfo* perrinfo) { throw _com_error(hr, perrinfo); }
