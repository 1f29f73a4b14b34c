// References to sheets by name in formula text ("Sheet1!A1", "'My BOM'!$A$1:$H$30", "S1:S3!B2"), as
// the spreadsheet programs rewrite them when a sheet is renamed, copied or deleted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kr::office {

// A sheet name as a formula writes it: quoted ('My BOM', with ' doubled) unless it is a plain name.
std::wstring QuotedSheetName(std::wstring_view name);

// The formula with every reference to the sheet `from` (letter case ignored) made a reference to
// `to`; with `to` empty, the reference becomes #REF! ("#REF!$A$1"). External references
// ("[1]Sheet1!A1") and text in quotes are left alone. nullopt when nothing changed.
std::optional<std::wstring> RenameSheetRefs(std::wstring_view formula, std::wstring_view from,
                                            std::optional<std::wstring_view> to);

}  // namespace kr::office
