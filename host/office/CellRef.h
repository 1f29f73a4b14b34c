// Cell addresses in A1 form: "B2", "$B$2", "A5:H30", and column letters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kr::office {

inline constexpr uint32_t kMaxRows = 1048576;
inline constexpr uint32_t kMaxColumns = 16384;

// Row and column from 1.
struct CellPos {
    uint32_t row = 1;
    uint32_t col = 1;
    bool operator==(const CellPos&) const = default;
};

struct CellRect {
    CellPos first;
    CellPos last;
};

// "AB" -> 28; nullopt for anything that is not 1 to 3 letters within the sheet.
std::optional<uint32_t> ColumnFromLetters(std::wstring_view letters);
std::optional<uint32_t> ColumnFromLetters(std::string_view letters);
// 28 -> "AB".
void AppendColumnLetters(std::string& out, uint32_t col);
// The same letters written at out, which has room for 4 characters; the end of them.
char* PutColumnLetters(char* out, uint32_t col);
std::wstring ColumnLetters(uint32_t col);

// "B2", "$B$2", "b2" (also with surrounding blanks).
std::optional<CellPos> ParseCell(std::wstring_view text);
std::optional<CellPos> ParseCell(std::string_view text);
// "A5:H30", "A5" (one cell), the corners in any order.
std::optional<CellRect> ParseRange(std::wstring_view text);

// "B2".
void AppendCellRef(std::string& out, CellPos pos);
std::string CellRef(CellPos pos);
std::wstring CellRefW(CellPos pos);

}  // namespace kr::office
