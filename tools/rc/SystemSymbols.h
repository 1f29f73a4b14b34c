// What rc knows without the script saying it: the standard ids and the menu flags (the style
// names come from the platform's winuser_styles.h), and which #include lines name system headers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krrc {

// "NAME value" lines, defined before every script.
const std::vector<std::string>& BuiltInDefinitions();

// afxres.h, winres.h, windows.h, commctrl.h, MFC's afx*.rc standard resources...: skipped.
bool IsSystemInclude(std::string_view name);

}  // namespace krrc
