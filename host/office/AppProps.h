// docProps/app.xml keeps the titles of the workbook's parts: its sheet names and its named ranges,
// as heading pairs ("Worksheets", 3) over one list of titles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr::office {

// The part with the sheet titles (the group whose titles were originalSheets, or the one called
// "Worksheets") replaced by sheets, and the named-range group by namedRanges. nullopt when the
// part has no titles to bring up to date.
std::optional<std::string> UpdateAppTitles(std::string_view xml,
                                           const std::vector<std::wstring>& originalSheets,
                                           const std::vector<std::wstring>& sheets,
                                           const std::vector<std::wstring>& namedRanges);

}  // namespace kr::office
