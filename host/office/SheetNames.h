// The spreadsheet application's rules for sheet names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kr::office {

inline constexpr size_t kMaxSheetName = 31;  // UTF-16 units

// Letter case ignored, as the application compares sheet names.
bool SameSheetName(std::wstring_view a, std::wstring_view b);

// Why a name cannot be a sheet's name (empty, too long, a character of : \ / ? * [ ], a leading or
// trailing apostrophe), or nullopt when it can. Uniqueness is the caller's.
std::optional<std::wstring> SheetNameProblem(std::wstring_view name);

// The name the application gives a copy of a sheet: "BOM (2)", or the next free number; the base is
// shortened so that the name stays within 31 characters. A name that already ends in " (n)" counts
// on from its base.
std::wstring CopyName(std::wstring_view source, const std::function<bool(std::wstring_view)>& taken);

}  // namespace kr::office
