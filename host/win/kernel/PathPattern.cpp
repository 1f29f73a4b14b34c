// Windows file-name patterns.
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/PathText.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

bool SameChar(wchar_t p, wchar_t n) { return p == L'?' || p == n; }

bool SameAt(std::wstring_view segment, std::wstring_view text, size_t at) {
    for (size_t i = 0; i < segment.size(); ++i)
        if (!SameChar(segment[i], text[at + i])) return false;
    return true;
}

// Knuth-Morris-Pratt for a segment without '?': linear in both lengths.
size_t FindExact(std::wstring_view segment, std::wstring_view text, size_t from, size_t end) {
    std::vector<size_t> border(segment.size(), 0);
    for (size_t i = 1, k = 0; i < segment.size(); ++i) {
        while (k > 0 && segment[i] != segment[k]) k = border[k - 1];
        if (segment[i] == segment[k]) ++k;
        border[i] = k;
    }
    for (size_t i = from, k = 0; i < end; ++i) {
        while (k > 0 && text[i] != segment[k]) k = border[k - 1];
        if (text[i] == segment[k]) ++k;
        if (k == segment.size()) return i + 1 - k;
    }
    return std::wstring_view::npos;
}

// Shift-and for a segment with '?': bit j of the state says that the segment's first j+1
// characters end at the current character, so a step costs one pass over m/64 words. A character
// that stands in many places of the segment keeps a whole mask; a rarer one adds its few places
// to the '?' mask as it is read, so the masks take no more than about m words together.
size_t FindWithAnyChar(std::wstring_view segment, std::wstring_view text, size_t from, size_t end) {
    const size_t m = segment.size(), words = (m + 63) / 64;
    const size_t dense = std::max<size_t>(words, 1);
    struct Places {
        std::vector<size_t> at;
        std::vector<uint64_t> mask;  // the '?' mask with these places, for frequent characters
    };
    std::vector<uint64_t> any(words, 0);
    std::unordered_map<wchar_t, Places> places;
    for (size_t j = 0; j < m; ++j) {
        if (segment[j] == L'?')
            any[j / 64] |= uint64_t{1} << (j % 64);
        else
            places[segment[j]].at.push_back(j);
    }
    for (auto& [c, p] : places) {
        if (p.at.size() < dense) continue;
        p.mask = any;
        for (size_t j : p.at) p.mask[j / 64] |= uint64_t{1} << (j % 64);
    }
    std::vector<uint64_t> state(words, 0), shifted(words, 0);
    const uint64_t last = uint64_t{1} << ((m - 1) % 64);
    for (size_t i = from; i < end; ++i) {
        uint64_t carry = 1;
        for (size_t w = 0; w < words; ++w) {
            shifted[w] = (state[w] << 1) | carry;
            carry = state[w] >> 63;
        }
        auto it = places.find(text[i]);
        if (it != places.end() && !it->second.mask.empty()) {
            for (size_t w = 0; w < words; ++w) state[w] = shifted[w] & it->second.mask[w];
        } else {
            for (size_t w = 0; w < words; ++w) state[w] = shifted[w] & any[w];
            if (it != places.end())
                for (size_t j : it->second.at) state[j / 64] |= shifted[j / 64] & (uint64_t{1} << (j % 64));
        }
        if (state[words - 1] & last) return i + 1 - m;
    }
    return std::wstring_view::npos;
}

// The first place at or after `from` where `segment` (not empty, no '*') stands in
// text[from, end), or npos.
size_t FindSegment(std::wstring_view segment, std::wstring_view text, size_t from, size_t end) {
    if (end - from < segment.size()) return std::wstring_view::npos;
    return segment.find(L'?') == std::wstring_view::npos ? FindExact(segment, text, from, end)
                                                         : FindWithAnyChar(segment, text, from, end);
}

std::wstring Folded(std::wstring_view text) {
    std::wstring out(text.size(), L'\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = KrUpperChar(text[i]);
    return out;
}

// '*' and '?' over whole names, letter case ignored. The pieces between the stars are matched
// greedily: the first at the start, the last at the end, each other one at its first place after
// the one before, which finds a match whenever there is one.
bool WildMatch(std::wstring_view pattern, std::wstring_view name) {
    const std::wstring p = Folded(pattern), n = Folded(name);
    const size_t firstStar = p.find(L'*');
    if (firstStar == std::wstring::npos) return p.size() == n.size() && SameAt(p, n, 0);
    const size_t lastStar = p.rfind(L'*');
    const std::wstring_view head = std::wstring_view(p).substr(0, firstStar);
    const std::wstring_view tail = std::wstring_view(p).substr(lastStar + 1);
    if (head.size() + tail.size() > n.size() || !SameAt(head, n, 0) ||
        !SameAt(tail, n, n.size() - tail.size()))
        return false;
    size_t at = head.size();
    const size_t end = n.size() - tail.size();
    std::wstring_view middle = std::wstring_view(p).substr(firstStar + 1, lastStar - firstStar);
    while (!middle.empty()) {
        const size_t star = middle.find(L'*');
        const std::wstring_view segment = middle.substr(0, star);
        middle.remove_prefix(star + 1);
        if (segment.empty()) continue;
        const size_t found = FindSegment(segment, n, at, end);
        if (found == std::wstring_view::npos) return false;
        at = found + segment.size();
    }
    return true;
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
