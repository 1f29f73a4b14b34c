/*
 * Picks one of three wordings by the UI language, which is asked for on each call, so a language
 * change shows in the next text. The error phrases go through the same choice, and codes without a
 * phrase of their own fall back to a general one with the number.
 */
#include "host/libs/LibsText.h"

#include <winerror.h>

#include "host/win/resources/ResourceTable.h"

const wchar_t* KrLibsText(const wchar_t* english, const wchar_t* simplified, const wchar_t* traditional) {
    LANGID lang = KrGetUILanguage();
    // The low 10 bits of a LANGID are the language, the bits above them the region: 0x0404 gives
    // 0x04 and 1, so traditional; 0x0804 gives 0x04 and 2, so simplified.
    if ((lang & 0x3FF) != 0x04) return english;  // not Chinese
    switch (lang >> 10) {
        case 0x01:  // Taiwan
        case 0x03:  // Hong Kong
        case 0x05:  // Macau
            return traditional;
        default:
            return simplified;
    }
}

std::wstring KrLibsErrorText(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return KrLibsText(L"the file does not exist", L"文件不存在", L"檔案不存在");
        case ERROR_PATH_NOT_FOUND:
            return KrLibsText(L"the folder does not exist", L"文件夹不存在", L"資料夾不存在");
        case ERROR_ACCESS_DENIED:
            return KrLibsText(L"access is denied (the file may be read-only)", L"拒绝访问（文件可能为只读）",
                              L"存取被拒（檔案可能為唯讀）");
        case ERROR_DISK_FULL:
            return KrLibsText(L"the disk is full", L"磁盘已满", L"磁碟已滿");
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return KrLibsText(L"the path is not valid", L"路径无效", L"路徑無效");
        case ERROR_BAD_NETPATH:
            return KrLibsText(L"network paths are not supported", L"不支持网络路径", L"不支援網路路徑");
        case ERROR_DIRECTORY:
            return KrLibsText(L"the path names a folder", L"该路径是文件夹", L"該路徑是資料夾");
        case ERROR_FILENAME_EXCED_RANGE:
            return KrLibsText(L"the path is too long", L"路径过长", L"路徑過長");
        default:
            // Keeps an unlisted error identifiable: code 1234 reads "system error 1234".
            return KrLibsText(L"system error ", L"系统错误 ", L"系統錯誤 ") + std::to_wstring(error);
    }
}
