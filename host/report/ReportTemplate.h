// Report templates as the host keeps them: what a template definition file says, and the template
// objects (IKrMetaReportTemplate, its option, cells, list and columns) made from it.
//
// A template is found by its output type and name: "<name>.report.xml" in the folder
// "template\reports\xls" (types 0 and 2) or "template\reports\xml" (type 1, which falls back to the
// xls folder) of the application user-data folder, beside the workbook or stylesheet of that name.
// The file format is described in host/README.md.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <string>
#include <vector>

struct KrReportCellDef {
    std::wstring location, script, className, roleName, propertyName;
    bool hyperlink = false;
};

struct KrReportColumnDef {
    std::wstring name, index, script, className, roleName, propertyName, outputClassName;
    bool hyperlink = false;
};

struct KrReportOptionDef {
    std::wstring name, value;
};

struct KrReportTemplateDef {
    bool merge = false;
    bool hasOption = false;  // a template without any option element, merge flag or control has none
    // Link classes the walk follows from an object to the objects below it (end A to end B); empty:
    // every link class.
    std::vector<std::wstring> walkLinks;
    std::vector<KrReportOptionDef> options;
    bool hasControl = false;
    LONG controlBodyType = 0, controlProcedureType = 0;
    std::wstring controlBody, controlProcedure;
    std::vector<KrReportCellDef> cells;
    std::wstring listLocation;
    std::vector<KrReportColumnDef> columns;
};

// Reads a definition from its text. E_INVALIDARG (with why) for a text that is no definition.
HRESULT KrParseReportTemplate(const std::string& xml, KrReportTemplateDef& def, std::wstring& why);

// The link classes the template's walk follows (empty: all); empty for a template that is no host
// template.
std::vector<std::wstring> KrReportWalkLinks(IKrMetaReportTemplate* pTemplate);
