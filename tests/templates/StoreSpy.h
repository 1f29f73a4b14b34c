// A template store in front of the real one: it records every call the module makes (method and
// arguments, as one line), can fail a chosen call, and can show the module other names than the
// store holds (to hand it names that would leave its folder). Installed in place of the store's
// class for the life of the spy.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"

class KrStoreSpy {
public:
    KrStoreSpy();
    ~KrStoreSpy();
    KrStoreSpy(const KrStoreSpy&) = delete;
    KrStoreSpy& operator=(const KrStoreSpy&) = delete;

    // "create(template\^x\,A)", "exists(template\^x\A\)", "get_file(<local>,<folder>,<name>)", ...
    std::vector<std::wstring> calls;
    // Called with each call's line before it reaches the store; a failure is the call's answer.
    std::function<HRESULT(const std::wstring& call)> fail;
    // Shown name -> the store's own name, for the names that enumeration hands out.
    std::map<std::wstring, std::wstring> aliases;
    // Enumeration calls ("enum_next(template\u\,1)") whose more flag is reported false.
    std::vector<std::wstring> noMoreAfter;

    std::vector<std::wstring> CallsOf(const std::wstring& method) const;

private:
    KrClassFactory m_real;
};
