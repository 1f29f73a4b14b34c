#include "host/script/ScriptError.h"

#include <LogSink.h>

#include <cwchar>

#include "host/script/ScriptHeap.h"
#include "host/script/ScriptText.h"

namespace {

thread_local KrScriptError t_lastError;

// The script host's own log.
CLog& ScriptLog() {
    static CLog log;
    return log;
}

std::wstring StringAt(duk_context* ctx, duk_idx_t idx) {
    if (!duk_is_string(ctx, idx)) return {};
    duk_size_t length = 0;
    const char* bytes = duk_get_lstring(ctx, idx, &length);
    return KrFromScriptString(std::string_view(bytes, length));
}

// Reads fileName, lineNumber and stack of the error on top (they may be getters of an object a
// script threw) and leaves them, as plain values, in its place.
duk_ret_t ErrorParts(duk_context* ctx, void*) {
    const duk_idx_t error = duk_get_top_index(ctx);
    const bool isError = duk_is_error(ctx, error);
    for (const char* name : {"fileName", "lineNumber", "stack"}) {
        if (isError)
            duk_get_prop_string(ctx, error, name);
        else
            duk_push_undefined(ctx);
        if (!duk_is_number(ctx, -1)) duk_safe_to_string(ctx, -1);
    }
    duk_safe_to_string(ctx, error);
    duk_push_boolean(ctx, isError);
    return 5;  // text, fileName, lineNumber, stack, isError
}

// The first frame of the script's file in a traceback ("    at f (SpaceRow.txt:4) ...").
LONG LineFromStack(const std::wstring& stack, const std::wstring& file) {
    const std::wstring marker = L"(" + file + L":";
    size_t at = stack.find(marker);
    if (at == std::wstring::npos) return 0;
    return static_cast<LONG>(std::wcstol(stack.c_str() + at + marker.size(), nullptr, 10));
}

// The engine adds " (line N)" to syntax errors; the host names the line in front.
void DropLineSuffix(std::wstring& message) {
    size_t at = message.rfind(L" (line ");
    if (at != std::wstring::npos && message.back() == L')') message.erase(at);
}

}  // namespace

KrScriptError KrDescribeScriptError(duk_context* ctx, duk_idx_t idx) {
    KrScriptError error;
    error.file = KrFromScriptString(KrScriptHeap::Of(ctx).EngineFileName());
    duk_dup(ctx, idx);
    if (duk_safe_call(ctx, ErrorParts, nullptr, 1, 5) != DUK_EXEC_SUCCESS) {
        duk_pop_n(ctx, 5);
        error.message = L"uncaught exception";
        return error;
    }
    const bool isError = duk_get_boolean(ctx, -1);
    error.message = StringAt(ctx, -5);
    if (isError && StringAt(ctx, -4) == error.file)
        error.line = static_cast<LONG>(duk_get_int_default(ctx, -3, 0));
    if (isError && error.line == 0) error.line = LineFromStack(StringAt(ctx, -2), error.file);
    duk_pop_n(ctx, 5);
    if (!isError) error.message = L"uncaught exception: " + error.message;
    DropLineSuffix(error.message);
    return error;
}

HRESULT KrReportScriptError(KrScriptError error) {
    error.text = (error.file.empty() ? std::wstring(L"ScriptHost") : error.file) +
                 (error.line > 0 ? L":" + std::to_wstring(error.line) : std::wstring()) + L": " +
                 error.message;
    ScriptLog().Print(1, L"---- ScriptHost: %s <hr=0x%x>\n", error.text.c_str(),
                      static_cast<unsigned>(error.hr));
    t_lastError = std::move(error);
    return t_lastError.hr;
}

HRESULT KrReportScriptFailure(HRESULT hr, const std::wstring& file, const std::wstring& message) {
    KrScriptError error;
    error.hr = hr;
    size_t slash = file.find_last_of(L"\\/");
    error.file = slash == std::wstring::npos ? file : file.substr(slash + 1);
    error.message = message;
    return KrReportScriptError(std::move(error));
}

const KrScriptError& KrLastScriptErrorRecord() { return t_lastError; }

void KrClearLastScriptErrorRecord() { t_lastError = KrScriptError{}; }
