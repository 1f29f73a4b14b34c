// The parameter-file options and global parameters of the session: the model's, unless a test or
// the client has put another value in place (an empty optional hides the model's value).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

class KrParamValues {
public:
    std::optional<std::wstring> Option(std::wstring_view name) const;
    std::optional<std::wstring> Global(std::wstring_view name) const;

    // nullopt: the name reads as not set; Reset: back to the model's values.
    void PutOption(std::wstring name, std::optional<std::wstring> value);
    void PutGlobal(std::wstring name, std::optional<std::wstring> value);
    void Reset();

private:
    std::map<std::wstring, std::optional<std::wstring>> m_options;  // keys folded to lower case
    std::map<std::wstring, std::optional<std::wstring>> m_globals;
};

// The process's values, which belong to the platform's session as its parameter file does.
KrParamValues& KrCurrentParamValues();
