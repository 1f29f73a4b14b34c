/*
 * Holds two fixed lookups for the script compiler: definition lines that give standard names their
 * numbers, and a test that decides from a file name alone whether an include means a system
 * header. Neither reads a file or keeps changing state, so their answers are the same for every
 * script in a run.
 */
#include "SystemSymbols.h"

#include <algorithm>
#include <cctype>

namespace krrc {

const std::vector<std::string>& BuiltInDefinitions() {
    // Built on the first call and returned by reference, so callers share one list. A line is a
    // name, one space and the value; the parentheses in (-1) keep the minus sign with its number
    // inside a larger expression.
    static const std::vector<std::string> kDefinitions = {
        "RC_INVOKED 1",
        "_WIN32 1",
        // Dialog box command ids.
        "IDOK 1",
        "IDCANCEL 2",
        "IDABORT 3",
        "IDRETRY 4",
        "IDIGNORE 5",
        "IDYES 6",
        "IDNO 7",
        "IDCLOSE 8",
        "IDHELP 9",
        "IDTRYAGAIN 10",
        "IDCONTINUE 11",
        "IDC_STATIC (-1)",
        // Menu item flags, and the types and states of MENUEX items (the same bits).
        "MF_STRING 0x0000",
        "MF_GRAYED 0x0001",
        "MF_DISABLED 0x0002",
        "MF_BITMAP 0x0004",
        "MF_CHECKED 0x0008",
        "MF_POPUP 0x0010",
        "MF_MENUBARBREAK 0x0020",
        "MF_MENUBREAK 0x0040",
        "MF_HILITE 0x0080",
        "MF_OWNERDRAW 0x0100",
        "MF_SEPARATOR 0x0800",
        "MF_DEFAULT 0x1000",
        "MF_HELP 0x4000",
        "MF_RIGHTJUSTIFY 0x4000",
        "MFT_STRING 0x0000",
        "MFT_BITMAP 0x0004",
        "MFT_MENUBARBREAK 0x0020",
        "MFT_MENUBREAK 0x0040",
        "MFT_OWNERDRAW 0x0100",
        "MFT_RADIOCHECK 0x0200",
        "MFT_SEPARATOR 0x0800",
        "MFT_RIGHTORDER 0x2000",
        "MFT_RIGHTJUSTIFY 0x4000",
        "MFS_GRAYED 0x0003",
        "MFS_DISABLED 0x0003",
        "MFS_CHECKED 0x0008",
        "MFS_HILITE 0x0080",
        "MFS_ENABLED 0x0000",
        "MFS_UNCHECKED 0x0000",
        "MFS_UNHILITE 0x0000",
        "MFS_DEFAULT 0x1000",
    };
    return kDefinitions;
}

bool IsSystemInclude(std::string_view name) {
    // Only the part after the last slash or backslash counts: "l.chs\AfxRes.rc" is tested as
    // "afxres.rc".
    std::string base(
        name.substr(name.find_last_of("/\\") == std::string_view::npos ? 0 : name.find_last_of("/\\") + 1));
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::tolower(c); });
    static const char* const kHeaders[] = {
        "afxres.h",   "winres.h", "windows.h", "winresrc.h", "winuser.h", "winver.h", "commctrl.h",
        "richedit.h", "dlgs.h",   "winnt.h",   "winuser.rh", "winnt.rh",  "ntverp.h", "common.ver"};
    // Headers must match in full. The rule after the loop needs more than 6 characters, the
    // combined length of "afx" and ".rc", so "afxres.rc" passes and "afx.rc" does not.
    for (const char* h : kHeaders)
        if (base == h) return true;
    // MFC's standard resources (afxres.rc, afxprint.rc, l.chs\afxres.rc...) belong to the framework.
    return base.size() > 6 && base.compare(0, 3, "afx") == 0 && base.compare(base.size() - 3, 3, ".rc") == 0;
}

}  // namespace krrc
