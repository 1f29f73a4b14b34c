// The info file of "retrieving information" ("<file>.info"): any bytes either read as sections of
// known properties with values of their types, or are refused with the line and the reason.
#include <cstdlib>

#include "FuzzMain.h"
#include "FuzzModels.h"
#include "host/plm/documents/DocumentInfoFile.h"
#include "support/TestFolder.h"

namespace {

const KrTestFolder& Folder() {
    static KrTestFolder folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const KrTestFolder& folder = Folder();
    folder.Write("bracket.dwg.info", std::string(reinterpret_cast<const char*>(data), size));
    const kr::store::Model& model = KrFuzzProductModel();
    KrDocumentInfo info;
    std::wstring error;
    const HRESULT hr = KrReadDocumentInfo(folder.Windows("bracket.dwg"), model, L"Part", L"drawing",
                                          L"AssemblyStructure", info, error);
    if (hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) {
        if (error.empty()) std::abort();  // a refusal names the line and the reason
        return 0;
    }
    if (hr != S_OK) std::abort();
    auto known = [&](const std::vector<kr::store::Property>& properties, const wchar_t* cls) {
        for (const kr::store::Property& p : properties) {
            const kr::store::PropertyDef* def = model.FindProperty(cls, p.name);
            if (def == nullptr || (!p.value.empty() && p.value.type() != def->type)) std::abort();
        }
    };
    known(info.part, L"Part");
    known(info.drawing, L"drawing");
    for (const KrDocumentInfo::Child& child : info.children) {
        known(child.properties, L"Part");
        for (const kr::store::Property& a : child.attributes)
            if (model.FindAttribute(L"AssemblyStructure", a.name) == nullptr) std::abort();
    }
    return 0;
}

std::vector<std::string> KrFuzzGeneratedInputs() {
    // Just over the 64 KiB an info file may hold, and a line of that length.
    std::string many = "[part]\n";
    while (many.size() <= 64 * 1024) many += "Material = Steel\n";
    return {many, "[part]\nMaterial = " + std::string(64 * 1024 - 20, 'x') + "\n"};
}
