// Test hooks on the spreadsheet application (host/office): a machine without Microsoft Excel, WPS
// or either, for the life of a scope. KrExcelApplication then tells that no application is running.
//
//   KrScopedNoSpreadsheet none;                       // neither program
//   KrScopedNoSpreadsheet noWps(KrSpreadsheet::Wps);  // Excel only
#pragma once

#include <optional>

#include "host/office/OfficeClasses.h"
#include "host/testing/ClassRegistry.h"

enum class KrSpreadsheet { Excel, Wps, Both };

class KrScopedNoSpreadsheet {
public:
    explicit KrScopedNoSpreadsheet(KrSpreadsheet which = KrSpreadsheet::Both) {
        if (which != KrSpreadsheet::Wps)
            m_excel.emplace(kr::office::kExcelApplicationClass, REGDB_E_CLASSNOTREG);
        if (which != KrSpreadsheet::Excel)
            m_wps.emplace(kr::office::kWpsApplicationClass, REGDB_E_CLASSNOTREG);
    }

private:
    std::optional<KrScopedClassFailure> m_excel;
    std::optional<KrScopedClassFailure> m_wps;
};
