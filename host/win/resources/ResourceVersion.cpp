// Reading a value back from the text that the resource compiler keeps of a VERSIONINFO block:
// lines of the form  VALUE "FileVersion", "1.0.0.1"  with strings quoted as in a script.
#include <cwctype>
#include <string>
#include <string_view>

#include "host/win/resources/ResourceTable.h"
#include "host/win/kernel/Utf.h"

namespace {

// Reads a quoted string at pos ("" is a quote; \n \t \\ \" escapes); pos ends after it.
bool ReadQuoted(std::wstring_view line, size_t& pos, std::wstring& out) {
    if (pos >= line.size() || line[pos] != L'"') return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        wchar_t c = line[pos];
        if (c == L'"') {
            if (pos + 1 < line.size() && line[pos + 1] == L'"') {
                out += L'"';
                ++pos;
                continue;
            }
            ++pos;
            return true;
        }
        if (c == L'\\' && pos + 1 < line.size()) {
            wchar_t e = line[++pos];
            out += e == L'n' ? L'\n' : e == L't' ? L'\t' : e == L'r' ? L'\r' : e;
            continue;
        }
        out += c;
    }
    return false;
}

void SkipSpace(std::wstring_view line, size_t& pos) {
    while (pos < line.size() && std::iswspace(line[pos])) ++pos;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

}  // namespace

bool KrReadVersionValue(const KrResBlob& version, const wchar_t* name, std::wstring& value) {
    if (version.data == nullptr || name == nullptr) return false;
    const std::wstring text =
        KrFromUtf8(std::string_view(reinterpret_cast<const char*>(version.data), version.size));
    std::wstring_view rest = text;
    while (!rest.empty()) {
        size_t eol = rest.find(L'\n');
        std::wstring_view line = rest.substr(0, eol);
        rest = eol == std::wstring_view::npos ? std::wstring_view() : rest.substr(eol + 1);
        size_t pos = 0;
        SkipSpace(line, pos);
        if (line.substr(pos, 5) != L"VALUE") continue;
        pos += 5;
        SkipSpace(line, pos);
        std::wstring key;
        if (!ReadQuoted(line, pos, key) || !EqualNoCase(key, name)) continue;
        SkipSpace(line, pos);
        if (pos >= line.size() || line[pos] != L',') continue;
        ++pos;
        SkipSpace(line, pos);
        if (ReadQuoted(line, pos, value)) return true;
    }
    return false;
}
