// Source text: reading scripts as UTF-32 (UTF-8, or UTF-16 with a byte-order mark), UTF-8 output,
// and finding files the way Windows names them (either separator, any letter case).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"

namespace krrc {

// The script's text; invalid UTF-8 is an error naming the line.
std::u32string DecodeSource(const std::string& bytes, const SourceFile& file);

std::string ToUtf8(std::u32string_view text);

bool ReadBytes(const std::filesystem::path& path, std::string& bytes);

// A file named in a script ("res\\tool.bmp") looked for in each folder in turn; existing path
// components match without regard to letter case.
std::optional<std::filesystem::path> FindFile(std::string_view name,
                                              const std::vector<std::filesystem::path>& folders);

}  // namespace krrc
