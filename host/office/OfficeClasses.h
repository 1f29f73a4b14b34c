// The class ids under which the host's spreadsheet application is registered: the workbook engine
// answers both Microsoft Excel's and WPS's. Tests replace or fail them through
// host/testing/ClassRegistry.h to stand for a machine without the program.
#pragma once

#include <objbase.h>

namespace kr::office {

inline constexpr CLSID kExcelApplicationClass = KrParseGuid("00024500-0000-0000-C000-000000000046");
inline constexpr CLSID kWpsApplicationClass = KrParseGuid("000245A0-4B45-5400-8000-4B52574F4646");
inline constexpr const wchar_t* kExcelProgId = L"Excel.Application";
inline constexpr const wchar_t* kWpsProgId = L"Ket.Application";

}  // namespace kr::office
