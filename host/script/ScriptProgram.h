// A loaded script: its engine, after the top level of the file has run. What the script host's
// callers (ScriptEngineHelper, the procedure executor) build on. Every failure is reported (logged
// and kept as the last script error) before its HRESULT is returned.
#pragma once

#include <oaidl.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

class KrScriptHeap;

// A global variable the script finds defined before its top level runs.
struct KrScriptGlobal {
    std::wstring name;
    const VARIANT* value;
};

class KrScriptProgram {
public:
    // Reads the file through the host's path layer (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ...
    // as HRESULTs), compiles it (OLESCRIPT_E_SYNTAX) and runs its top level (DISP_E_EXCEPTION,
    // ERROR_TIMEOUT, E_OUTOFMEMORY). completion, when given, receives the value of the top level's
    // last expression statement.
    static HRESULT FromFile(const std::wstring& path, std::span<const KrScriptGlobal> globals,
                            std::unique_ptr<KrScriptProgram>& program, VARIANT* completion = nullptr);
    // The same for a script text; name stands for the file in messages.
    static HRESULT FromText(const std::wstring& name, std::wstring_view text,
                            std::span<const KrScriptGlobal> globals,
                            std::unique_ptr<KrScriptProgram>& program, VARIANT* completion = nullptr);

    ~KrScriptProgram();

    // Whether the script defines a function of that name (the exact name, else the one function
    // whose name differs only in letter case).
    bool HasFunction(std::wstring_view function);
    // Calls the function with args in natural order (first argument first); result, when given,
    // must be empty and receives the function's value. DISP_E_UNKNOWNNAME for a function the script
    // does not define; DISP_E_TYPEMISMATCH (argErr: the argument's index) for an argument that has no
    // script form.
    HRESULT Call(std::wstring_view function, std::span<const VARIANT> args, VARIANT* result,
                 UINT* argErr = nullptr);

    // The name messages give the script ("SpaceRow.txt").
    std::wstring Name() const;

private:
    explicit KrScriptProgram(std::shared_ptr<KrScriptHeap> heap);
    HRESULT Failure(HRESULT hrScriptError);

    std::shared_ptr<KrScriptHeap> m_heap;
};
