// Text helpers of the store: UTF-8 at its edges (SQLite, XML files), wide text inside, and the
// comparison of names. Names of classes, properties, roles and the like are compared ignoring the
// letter case of A-Z only, the same rule as SQLite's NOCASE, so that a lookup in memory and a query
// in the database always agree.
#pragma once

#include <string>
#include <string_view>

namespace kr::store {

// Invalid input never fails: broken sequences and values beyond U+10FFFF become U+FFFD.
std::string ToUtf8(std::wstring_view text);
// ToUtf8 appended to out (whose buffer a caller may keep from one use to the next).
void AppendUtf8(std::string& out, std::wstring_view text);
std::wstring FromUtf8(std::string_view text);
// FromUtf8 appended to out.
void AppendFromUtf8(std::wstring& out, std::string_view text);

bool SameName(std::wstring_view a, std::wstring_view b);
// The key under which a name is indexed: A-Z folded to a-z.
std::wstring NameKey(std::wstring_view name);

}  // namespace kr::store
