// Windows file-name patterns.
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/PathText.h"

namespace {

// '*' and '?' over whole names, letter case ignored. Backtracks only to the last '*', which is
// enough for these two wildcards.
bool WildMatch(std::wstring_view p, std::wstring_view n) {
    size_t pi = 0, ni = 0, starP = std::wstring_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == L'*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == L'?' || KrUpperChar(p[pi]) == KrUpperChar(n[ni]))) {
            ++pi;
            ++ni;
        } else if (starP != std::wstring_view::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == L'*') ++pi;
    return pi == p.size();
}

// A file with a long extension also has a short name whose extension is its first three letters;
// Windows matches patterns against both names. The base of a short name is cut and numbered
// ("REPORT~1"), so only a base with '*' can still match it.
bool ShortNameMatch(std::wstring_view p, std::wstring_view n) {
    size_t pd = p.rfind(L'.'), nd = n.rfind(L'.');
    if (pd == std::wstring_view::npos || nd == std::wstring_view::npos) return false;
    std::wstring_view pBase = p.substr(0, pd), pExt = p.substr(pd + 1);
    std::wstring_view nBase = n.substr(0, nd), nExt = n.substr(nd + 1);
    if (pExt.size() != 3 || pExt.find(L'*') != std::wstring_view::npos || nExt.size() <= 3) return false;
    if (pBase.find(L'*') == std::wstring_view::npos) return false;
    return WildMatch(pExt, nExt.substr(0, 3)) && WildMatch(pBase, nBase);
}

}  // namespace

bool KrPatternMatch(std::wstring_view pattern, std::wstring_view name) {
    if (WildMatch(pattern, name)) return true;
    // ".*" at the end also matches no extension at all: "*.*" is every name, "a.*" matches "a".
    if (pattern.size() >= 2 && pattern.ends_with(L".*") &&
        WildMatch(pattern.substr(0, pattern.size() - 2), name))
        return true;
    // A final '.' stands for "no extension": "*." matches names without a dot.
    if (pattern.size() >= 2 && pattern.back() == L'.' && name.find(L'.') == std::wstring_view::npos &&
        WildMatch(pattern.substr(0, pattern.size() - 1), name))
        return true;
    return ShortNameMatch(pattern, name);
}
