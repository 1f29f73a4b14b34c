// What went wrong in a script, as the host reports it: "SpaceRow.txt:3: ReferenceError: ...".
// Every failure of the script host is logged and kept as the thread's last script error
// (host/testing/Script.h reads it).
#pragma once

#include <windef.h>
#include <winerror.h>

#include <string>

#include <duktape.h>

struct KrScriptError {
    HRESULT hr = S_OK;
    std::wstring file;     // the script file's name, without its folder
    LONG line = 0;         // 0 when no line is known
    std::wstring message;  // "ReferenceError: identifier 'x' undefined"
    std::wstring text;     // "file:line: message", or "file: message"
};

// The error value at idx (an Error, or anything else a script threw) of the heap's script.
KrScriptError KrDescribeScriptError(duk_context* ctx, duk_idx_t idx);

// Logs the failure, keeps it as the last error and returns its HRESULT.
HRESULT KrReportScriptError(KrScriptError error);
// The same for a failure that names no line: "file: message".
HRESULT KrReportScriptFailure(HRESULT hr, const std::wstring& file, const std::wstring& message);

const KrScriptError& KrLastScriptErrorRecord();
void KrClearLastScriptErrorRecord();
