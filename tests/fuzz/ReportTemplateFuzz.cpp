// The report template definition reader: any "<name>.report.xml" either loads or is refused, and a
// loaded template answers for its option, cells and columns.
#include <KrPlatform.h>
#include <atlbase.h>

#include <cstdlib>

#include "FuzzClient.h"
#include "FuzzMain.h"
#include "host/plm/session/Platform.h"

namespace {

// Stores each input as the definition file of a template called Fuzz, loads it through the COM
// template object and queries what was loaded. The platform's data folder is pointed at the run's
// folder once, before the first load. A failure of a query after a successful load aborts the run.
const KrTestFolder& Client() {
    return KrFuzzFolder([](const KrTestFolder& folder) {
        KrSystemFolders folders;
        folders.appUserData = folder.Windows() + L"\\data";
        KrCurrentPlatform().SetFolders(folders);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const KrTestFolder& folder = Client();
    // The file name has to match the name put on the template below, or load() would not be
    // reading this input.
    folder.Write("data/template/reports/xml/Fuzz.report.xml", std::string(reinterpret_cast<const char*>(data), size));
    CComPtr<IKrMetaReportTemplate> tmpl;
    if (FAILED(tmpl.CoCreateInstance(CLSID_KrMetaReportTemplate))) std::abort();
    tmpl->put_type(1);
    tmpl->put_name(CComBSTR(L"Fuzz"));
    const HRESULT hr = tmpl->load();
    // E_INVALIDARG is the one accepted refusal; another code counts as a finding.
    if (hr != S_OK && hr != E_INVALIDARG) std::abort();
    if (hr != S_OK) return 0;
    CComPtr<IKrMetaReportOption> option;
    CComPtr<IKrMetaReportList> list;
    CComVariant cells, columns;
    if (FAILED(tmpl->get_option(&option)) || FAILED(tmpl->get_report_list(&list)) ||
        FAILED(tmpl->get_all_report_cells(&cells)) || FAILED(list->get_all_items(&columns)))
        std::abort();
    // get_option may succeed and still leave the pointer empty, so the option is queried only when
    // there is one.
    if (option) {
        CComPtr<IKrProperty> item;
        CComPtr<IKrProcedureBody> body;
        VARIANT_BOOL merge = 0;
        if (FAILED(option->get_option_item_by(CComBSTR(L"ReferenceExpand"), &item)) ||
            FAILED(option->get_propagation_control(&body)) || FAILED(option->get_merge_flag(&merge)))
            std::abort();
    }
    return 0;
}

std::vector<std::string> KrFuzzGeneratedInputs() {
    // A definition nested 30,000 levels deep inside its list.
    std::string deep = "<report-template><list>";
    // The columns are opened first and closed afterwards, so each lies inside the one before; a
    // reader recursing without a limit could exhaust its stack.
    for (int i = 0; i < 30000; ++i) deep += "<column name='c'>";
    for (int i = 0; i < 30000; ++i) deep += "</column>";
    deep += "</list></report-template>";
    return {deep};
}
