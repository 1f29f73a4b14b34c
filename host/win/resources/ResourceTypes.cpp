// Names of the numbered resource types, as the resource compiler stores them in blobs.
#include <string>
#include <utility>

#include "host/win/resources/ResourceTable.h"

std::wstring KrResourceTypeName(UINT typeNumber) {
    // The compiler keeps an icon or cursor file whole, so the group types name the same blob.
    static const std::pair<UINT, const wchar_t*> kNames[] = {
        {1, L"CURSOR"},      {2, L"BITMAP"},     {3, L"ICON"},          {4, L"MENU"},
        {5, L"DIALOG"},      {6, L"STRING"},     {7, L"FONTDIR"},       {8, L"FONT"},
        {9, L"ACCELERATOR"}, {10, L"RCDATA"},    {11, L"MESSAGETABLE"}, {12, L"CURSOR"},
        {14, L"ICON"},       {16, L"VERSION"},   {17, L"DLGINCLUDE"},   {19, L"PLUGPLAY"},
        {20, L"VXD"},        {21, L"ANICURSOR"}, {22, L"ANIICON"},      {23, L"HTML"},
        {24, L"MANIFEST"},   {240, L"DLGINIT"},  {241, L"TOOLBAR"}};
    for (const auto& [number, name] : kNames)
        if (number == typeNumber) return name;
    return L"#" + std::to_wstring(typeNumber);
}
