/*
 * Checks a proposed worksheet name, compares two names without regard to case, and builds a free
 * name for a copied sheet. The two helpers at the top count length in UTF-16 units, so the limit
 * also holds where wchar_t is 32 bits wide. Uniqueness is known only to the caller: CopyName tries
 * one number after another until the taken callback says no.
 */
#include "host/office/SheetNames.h"

#include "host/win/kernel/Utf.h"

namespace kr::office {

namespace {

size_t Utf16Length(std::wstring_view s) {
    size_t n = 0;
    for (wchar_t c : s) n += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
    return n;
}

// Stops before the character that would pass the limit, so one that counts as two units is dropped
// whole when a single unit is left.
std::wstring_view CutToUtf16(std::wstring_view s, size_t units) {
    size_t n = 0, i = 0;
    for (; i < s.size(); ++i) {
        size_t w = static_cast<uint32_t>(s[i]) > 0xFFFF ? 2 : 1;
        if (n + w > units) break;
        n += w;
    }
    return s.substr(0, i);
}

}  // namespace

// A pair of characters matches when either the lower or the upper forms agree.
bool SameSheetName(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && KrToLower(a[i]) != KrToLower(b[i]) && KrToUpper(a[i]) != KrToUpper(b[i]))
            return false;
    return true;
}

std::optional<std::wstring> SheetNameProblem(std::wstring_view name) {
    if (name.empty()) return L"a sheet name cannot be blank";
    if (Utf16Length(name) > kMaxSheetName) return L"a sheet name cannot be longer than 31 characters";
    for (wchar_t c : name) {
        if (c == L':' || c == L'\\' || c == L'/' || c == L'?' || c == L'*' || c == L'[' || c == L']')
            return L"a sheet name cannot contain any of the characters : \\ / ? * [ ]";
        if (c < 0x20) return L"a sheet name cannot contain control characters";
    }
    if (name.front() == L'\'' || name.back() == L'\'')
        return L"a sheet name cannot begin or end with an apostrophe";
    return std::nullopt;
}

std::wstring CopyName(std::wstring_view source, const std::function<bool(std::wstring_view)>& taken) {
    std::wstring_view base = source;
    unsigned start = 2;
    // "BOM (3)" copies to "BOM (4)".
    if (base.size() >= 4 && base.back() == L')') {
        size_t open = base.rfind(L" (");
        if (open != std::wstring_view::npos && open + 2 < base.size() - 1) {
            // For "BOM (3)" open is 3 and the size 7, so this takes 7 - 3 - 3 = 1 character, the
            // "3".
            std::wstring_view digits = base.substr(open + 2, base.size() - open - 3);
            bool allDigits = !digits.empty() && digits.size() < 9;
            for (wchar_t c : digits)
                if (c < L'0' || c > L'9') allDigits = false;
            if (allDigits) {
                base = base.substr(0, open);
                start = 2;
            }
        }
    }
    for (unsigned n = start;; ++n) {
        std::wstring suffix = L" (" + std::to_wstring(n) + L")";
        // The room for the base depends on the number: " (2)" leaves 27 units, " (10)" only 26.
        std::wstring candidate(CutToUtf16(base, kMaxSheetName - suffix.size()));
        candidate += suffix;
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace kr::office
