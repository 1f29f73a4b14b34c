// Glossary terms, parameter-file options, global parameters and class overrides of the model.
#include "host/plm/store/Model.h"

#include <algorithm>

#include "host/plm/store/StoreText.h"

namespace kr::store {
namespace {

constexpr std::uint16_t kEnglish = 0x0409;

// Walks the map instead of calling find, because names are matched by SameName and not by the
// map's own key order. The first match in key order wins.
std::optional<std::wstring> Lookup(const std::map<std::wstring, std::wstring>& map, std::wstring_view name) {
    for (const auto& [key, value] : map)
        if (SameName(key, name)) return value;
    return std::nullopt;
}

}  // namespace

std::optional<std::wstring> Model::Term(std::int32_t number, std::uint16_t language) const {
    if (const std::wstring* text = TermText(number, language)) return *text;
    return std::nullopt;
}

// Picks the text by preference: the requested language, then the neutral entry (language 0), then
// English, then whichever entry comes first for the number. The pointer leads into m_terms, so it
// is good only while that container stays unchanged; Term hands out a copy instead.
const std::wstring* Model::TermText(std::int32_t number, std::uint16_t language) const {
    const GlossaryTerm* any = nullptr;
    const GlossaryTerm* neutral = nullptr;
    const GlossaryTerm* english = nullptr;
    // The binary search relies on m_termIndex being sorted by term number; each entry pairs a
    // number with a position in m_terms.
    auto first = std::lower_bound(m_termIndex.begin(), m_termIndex.end(), number,
                                  [](const auto& entry, std::int32_t n) { return entry.first < n; });
    for (auto it = first; it != m_termIndex.end() && it->first == number; ++it) {
        const GlossaryTerm& t = m_terms[it->second];
        if (language != 0 && t.language == language) return &t.text;
        if (!any) any = &t;
        if (!neutral && t.language == 0) neutral = &t;
        if (!english && t.language == kEnglish) english = &t;
    }
    for (const GlossaryTerm* t : {neutral, english, any})
        if (t) return &t->text;
    return nullptr;
}

std::optional<std::wstring> Model::Option(std::wstring_view name) const { return Lookup(m_options, name); }

std::optional<std::wstring> Model::GlobalParameter(std::wstring_view name) const {
    return Lookup(m_globals, name);
}

std::wstring Model::OverrideClass(std::wstring_view base, std::wstring_view purpose) const {
    return std::wstring(OverrideClassView(base, purpose));
}

// The view points into the model or, when no override matches, at the caller's own base text, so
// it must outlive neither.
std::wstring_view Model::OverrideClassView(std::wstring_view base, std::wstring_view purpose) const {
    for (const ClassOverride& o : m_overrides)
        if (SameName(o.baseClass, base) && SameName(o.purpose, purpose)) return o.className;
    return base;
}

}  // namespace kr::store
