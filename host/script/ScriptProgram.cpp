/*
 * Loads a script into an engine of its own and calls its functions afterwards. FromFile reads and
 * decodes the bytes and passes them to FromText, which creates the heap, installs helpers and
 * globals, compiles the loop-guarded source and runs its top level; the caller gets the program
 * when all of that has succeeded. HasFunction and Call then look names up through a helper
 * function kept in the heap stash. Small structs carry input and results across duk_safe_call,
 * with an hr for refusals that are not script errors.
 */
#include "host/script/ScriptProgram.h"

#include <fileapi.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/script/ScriptDispatch.h"
#include "host/script/ScriptError.h"
#include "host/script/ScriptGuard.h"
#include "host/script/ScriptHeap.h"
#include "host/script/ScriptText.h"
#include "host/script/ScriptValues.h"
#include "host/win/kernel/PathLayer.h"

namespace {

// The guarded source and the global that SetUpEngine defines must agree on this name, so both take
// it from here.
constexpr const wchar_t* kTick = L"__krTick";
constexpr const char* kFind = "krFindFunction";  // in the heap stash

// The function of that name on the global object, else the one whose name differs in case only.
constexpr const char* kFindFunction =
    "(function (global, name) {"
    "  if (typeof global[name] === 'function') return global[name];"
    "  var lower = name.toLowerCase(), found;"
    "  for (var key in global)"
    "    if (key.toLowerCase() === lower && typeof global[key] === 'function') {"
    "      if (found !== undefined) return undefined;"
    "      found = global[key];"
    "    }"
    "  return found;"
    "})";

// The host function behind kTick. It answers true while the heap's budget lasts and otherwise
// throws a RangeError that carries ERROR_TIMEOUT.
duk_ret_t TickEntry(duk_context* ctx) {
    KrScriptHeap& heap = KrScriptHeap::Of(ctx);
    if (heap.Tick()) {
        duk_push_true(ctx);
        return 1;
    }
    // KrThrowTop takes its message from the top of the stack.
    duk_push_string(ctx, heap.Stopped() == KrScriptHeap::Stop::Time
                             ? "script stopped: it ran out of time"
                             : "script stopped: it ran too many steps");
    return KrThrowTop(ctx, DUK_ERR_RANGE_ERROR, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
}

struct Setup {
    std::span<const KrScriptGlobal> globals;
    HRESULT hr = S_OK;
    std::wstring error;
};

// Runs before any code of the script, so the helpers are made from built-ins the script has not
// touched yet. It must run in a protected call, since each step may raise an engine error.
duk_ret_t SetUpEngine(duk_context* ctx, void* udata) {
    auto& setup = *static_cast<Setup*>(udata);
    KrInstallValueSupport(ctx);
    KrInstallDispatchSupport(ctx);
    duk_push_heap_stash(ctx);
    duk_eval_string(ctx, kFindFunction);
    duk_put_prop_string(ctx, -2, kFind);
    duk_pop(ctx);

    duk_push_global_object(ctx);
    const std::string tick = KrToScriptString(kTick);
    duk_push_lstring(ctx, tick.data(), tick.size());
    duk_push_c_function(ctx, TickEntry, 0);
    // The script can neither assign nor redefine the tick function. As it is not enumerable
    // either, the for-in search of kFindFunction passes over it.
    duk_def_prop(ctx, -3,
                 DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_CLEAR_WRITABLE | DUK_DEFPROP_CLEAR_ENUMERABLE |
                     DUK_DEFPROP_CLEAR_CONFIGURABLE);
    for (const KrScriptGlobal& global : setup.globals) {
        const std::string name = KrToScriptString(global.name);
        if (!KrPushVariant(ctx, *global.value, setup.error)) {
            // Puts the global's name before the reason, as in "Row: date out of range".
            setup.error = global.name + L": " + setup.error;
            setup.hr = DISP_E_TYPEMISMATCH;
            // Globals defined so far need no cleaning up: FromText gives up the whole engine when
            // hr has failed.
            return 0;
        }
        duk_put_prop_lstring(ctx, -2, name.data(), name.size());
    }
    return 0;
}

struct TopLevel {
    VARIANT* completion;
    HRESULT hr = S_OK;
    std::wstring error;
};

// duk_safe_call hands over the compiled program as its one argument. The call replaces it with the
// value of the last statement, which is dropped when the caller wants no completion.
duk_ret_t RunTopLevel(duk_context* ctx, void* udata) {
    auto& run = *static_cast<TopLevel*>(udata);
    duk_call(ctx, 0);  // the compiled program on top
    if (run.completion && !KrGetVariant(ctx, -1, run.completion, run.error)) run.hr = DISP_E_TYPEMISMATCH;
    return 1;
}

struct Invocation {
    const std::string* function;
    std::span<const VARIANT> args;
    VARIANT* result;
    bool found = false;
    HRESULT hr = S_OK;
    // Counted from the first argument, unlike the reversed index of IDispatch::Invoke.
    UINT argErr = 0;
    std::wstring error;
};

// Leaves the function on the stack, or undefined. With `Run` and `RUN` both defined, "run" is
// ambiguous and gives undefined; with `Run` alone it finds that one.
void PushFunction(duk_context* ctx, const std::string& name) {
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kFind);
    duk_remove(ctx, -2);
    duk_push_global_object(ctx);
    duk_push_lstring(ctx, name.data(), name.size());
    duk_call(ctx, 2);
}

duk_ret_t FindFunction(duk_context* ctx, void* udata) {
    auto& call = *static_cast<Invocation*>(udata);
    PushFunction(ctx, *call.function);
    call.found = duk_is_function(ctx, -1);
    return 0;
}

// Looks the function up on each call, so one the script has replaced meanwhile is used in its new
// form. A missing function returns before any argument is converted.
duk_ret_t CallFunction(duk_context* ctx, void* udata) {
    auto& call = *static_cast<Invocation*>(udata);
    PushFunction(ctx, *call.function);
    call.found = duk_is_function(ctx, -1);
    if (!call.found) return 0;
    for (size_t i = 0; i < call.args.size(); ++i) {
        if (!KrPushVariant(ctx, call.args[i], call.error)) {
            call.hr = DISP_E_TYPEMISMATCH;
            call.argErr = static_cast<UINT>(i);
            return 0;
        }
    }
    duk_call(ctx, static_cast<duk_idx_t>(call.args.size()));
    if (call.result && !KrGetVariant(ctx, -1, call.result, call.error)) call.hr = DISP_E_TYPEMISMATCH;
    return 0;
}

// Queries the file before opening it, so a missing file and a directory get codes of their own
// that ErrorText can put into words.
HRESULT ReadFile(const std::wstring& path, std::string& bytes) {
    KrResolvedPath resolved = KrResolve(path);
    if (!resolved) return HRESULT_FROM_WIN32(resolved.error ? resolved.error : ERROR_INVALID_NAME);
    KrFileInfo info;
    if (!KrQueryFile(resolved.native, info)) return HRESULT_FROM_WIN32(KrPathError(resolved, ENOENT));
    if (info.attributes & FILE_ATTRIBUTE_DIRECTORY) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    std::ifstream in(resolved.native, std::ios::binary);
    // Streams need not set errno on a failed open; EACCES stands in when it is 0.
    if (!in) return HRESULT_FROM_WIN32(KrPathError(resolved, errno ? errno : EACCES));
    std::ostringstream text;
    // For an empty file this sets the fail bit of text, not of in, so the result is an empty
    // script and S_OK.
    text << in.rdbuf();
    if (in.bad()) return E_FAIL;
    bytes = std::move(text).str();
    return S_OK;
}

// Only the wording is chosen here; the caller still receives the exact HRESULT.
std::wstring ErrorText(HRESULT hr) {
    switch (hr) {
        case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
            return L"the script file does not exist";
        case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
            return L"the folder of the script file does not exist";
        case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED):
            return L"the script file cannot be read";
        default:
            return L"the script file cannot be read";
    }
}

}  // namespace

// The heap is shared with the script objects handed to the host, so those keep working after the
// program is gone.
KrScriptProgram::KrScriptProgram(std::shared_ptr<KrScriptHeap> heap) : m_heap(std::move(heap)) {}

KrScriptProgram::~KrScriptProgram() = default;

std::wstring KrScriptProgram::Name() const { return KrFromScriptString(m_heap->EngineFileName()); }

// Clears program first, so a failed load never leaves the caller with the previous script. The
// path doubles as the name in messages.
HRESULT KrScriptProgram::FromFile(const std::wstring& path, std::span<const KrScriptGlobal> globals,
                                  std::unique_ptr<KrScriptProgram>& program, VARIANT* completion) {
    program.reset();
    std::string bytes;
    HRESULT hr = ReadFile(path, bytes);
    if (FAILED(hr)) return KrReportScriptFailure(hr, path, ErrorText(hr));
    return FromText(path, KrDecodeScriptFile(bytes), globals, program, completion);
}

HRESULT KrScriptProgram::FromText(const std::wstring& name, std::wstring_view text,
                                  std::span<const KrScriptGlobal> globals,
                                  std::unique_ptr<KrScriptProgram>& program, VARIANT* completion) {
    program.reset();
    std::shared_ptr<KrScriptHeap> heap = KrScriptHeap::Create(name);
    if (!heap) return KrReportScriptFailure(E_OUTOFMEMORY, name, L"the script engine cannot start");
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<KrScriptProgram> loaded(new KrScriptProgram(heap));
    duk_context* ctx = heap->Ctx();

    Setup setup{globals};
    // An engine error this early has no script to blame and is reported as lack of memory.
    if (duk_safe_call(ctx, SetUpEngine, &setup, 0, 1) != DUK_EXEC_SUCCESS) {
        duk_pop(ctx);
        return KrReportScriptFailure(E_OUTOFMEMORY, name, L"the script engine cannot start");
    }
    duk_pop(ctx);
    if (FAILED(setup.hr)) return KrReportScriptFailure(setup.hr, name, setup.error);

    const std::string source = KrToScriptString(KrGuardLoops(text, kTick));
    // The compiler takes the file name from the stack, and script errors then carry it.
    duk_push_string(ctx, heap->EngineFileName().c_str());
    if (duk_pcompile_lstring_filename(ctx, 0, source.data(), source.size()) != 0) {
        // Must come before the pop, because Failure reads the error from the top of the stack.
        HRESULT failed = loaded->Failure(OLESCRIPT_E_SYNTAX);
        duk_pop(ctx);
        return failed;
    }
    TopLevel run{completion};
    HRESULT failed = S_OK;
    {
        // The run covers the top level alone; HasFunction and Call each start one of their own.
        KrScriptHeap::Run budget(*heap);
        if (duk_safe_call(ctx, RunTopLevel, &run, 1, 1) != DUK_EXEC_SUCCESS)
            failed = loaded->Failure(DISP_E_EXCEPTION);
    }
    duk_pop(ctx);
    if (FAILED(failed)) return failed;
    // The script has run by now, but a completion without a VARIANT form, such as a symbol, still
    // fails the load.
    if (FAILED(run.hr)) return KrReportScriptFailure(run.hr, name, L"the script's value: " + run.error);
    program = std::move(loaded);
    return S_OK;
}

// The error on top of the stack, reported with the HRESULT of its kind, or of the budget.
HRESULT KrScriptProgram::Failure(HRESULT hrScriptError) {
    KrScriptError error = KrDescribeScriptError(m_heap->Ctx(), -1);
    // A stopped script arrives here as an ordinary error, so the heap's state is asked first: the
    // RangeError of TickEntry gives ERROR_TIMEOUT and not hrScriptError.
    error.hr = m_heap->Stopped() != KrScriptHeap::Stop::None ? HRESULT_FROM_WIN32(ERROR_TIMEOUT)
               : m_heap->MemoryRefused()                     ? E_OUTOFMEMORY
                                                             : hrScriptError;
    return KrReportScriptError(std::move(error));
}

// The lookup reads properties of the global object, which may run a getter of the script, so it
// has a budget too. An engine error answers false and is not reported.
bool KrScriptProgram::HasFunction(std::wstring_view function) {
    const std::string name = KrToScriptString(function);
    Invocation call{&name, {}, nullptr};
    duk_context* ctx = m_heap->Ctx();
    KrScriptHeap::Run budget(*m_heap);
    const bool ran = duk_safe_call(ctx, FindFunction, &call, 0, 1) == DUK_EXEC_SUCCESS;
    duk_pop(ctx);
    return ran && call.found;
}

HRESULT KrScriptProgram::Call(std::wstring_view function, std::span<const VARIANT> args, VARIANT* result,
                              UINT* argErr) {
    const std::string name = KrToScriptString(function);
    Invocation call{&name, args, result};
    duk_context* ctx = m_heap->Ctx();
    HRESULT failed = S_OK;
    {
        KrScriptHeap::Run budget(*m_heap);
        if (duk_safe_call(ctx, CallFunction, &call, 0, 1) != DUK_EXEC_SUCCESS)
            failed = Failure(DISP_E_EXCEPTION);
    }
    duk_pop(ctx);
    // A failure can come before KrGetVariant has touched result, so VariantClear then works on
    // what the caller passed; it must be an initialised VARIANT.
    if (FAILED(failed) || FAILED(call.hr)) {
        if (result) VariantClear(result);
    }
    // Tested before found, which is also false when the engine failed during the lookup itself.
    if (FAILED(failed)) return failed;
    if (!call.found)
        return KrReportScriptFailure(DISP_E_UNKNOWNNAME, m_heap->FileName(),
                                     L"the script has no function '" + std::wstring(function) + L"'");
    if (FAILED(call.hr)) {
        if (argErr) *argErr = call.argErr;
        return KrReportScriptFailure(call.hr, m_heap->FileName(),
                                     std::wstring(function) + L": " + call.error);
    }
    return S_OK;
}
