// What every report test starts from: a small product model (Item > Product, Part > StdPart; the
// structure link PartPartLink with AssemblyQuantity and Reference; a link whose quantity is text),
// the platform session on it with the module attached, the client's configuration and user-data
// folders below a fresh test folder, and the module's propagation rule registered with the engine.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bomreport/BomExport.h"
#include "host/plm/store/Database.h"
#include "host/report/ReportRule.h"
#include "support/TestFolder.h"

class KrPlatformScope;

class BomWorld : public ::testing::Test {
protected:
    BomWorld();
    ~BomWorld() override;

    kr::store::Id Make(const std::wstring& cls, const std::wstring& name);
    // A structure link from parent to child; quantity empty: no AssemblyQuantity.
    kr::store::Id Link(kr::store::Id parent, kr::store::Id child, kr::store::Value quantity = {},
                       bool reference = false, const std::wstring& linkClass = L"PartPartLink");
    CComPtr<IKrOtlObject> Object(kr::store::Id id) const;

    // A template definition of that name in the XML template folder (and its stylesheet when given).
    void WriteTemplate(const std::string& name, const std::string& body, const std::string& xsl = {});
    // A file below the configuration folder ("Script/Report/ReportEngine.txt").
    void WriteConfig(const std::string& relative, const std::string& text);

    // A prepared engine over the root under the template (output type 1).
    CComPtr<IKrCslReportEngine> Engine(kr::store::Id root, const std::wstring& templateName, ULONG number = 1);
    // The Name of every item of the engine's result set, in order (after create_report).
    static std::vector<std::wstring> Names(IKrCslReportEngine* engine);

    KrTestFolder m_folder;
    std::unique_ptr<KrPlatformScope> m_platform;
    HINSTANCE m_module = nullptr;
    CBomExport m_export;
    std::unique_ptr<KrReportPropagationRuleScope> m_rule;
};

// A where clause of the engine's filters.
CComPtr<IKrDalWhereClause> BomClause(const std::wstring& cls, const std::wstring& property, LONG op,
                                     const std::wstring& value);
