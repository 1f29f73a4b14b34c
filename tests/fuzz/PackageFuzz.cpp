// The pack tool's package reader: any bytes either open as a package or are refused as damaged;
// a package that opens has a root, plain file names of packed documents, and stored files that
// inflate to exactly the size they declare; its data either loads into a database or is refused.
#include <cstdlib>
#include <filesystem>

#include "FuzzMain.h"
#include "FuzzModels.h"
#include "host/plm/services/PackageFile.h"
#include "host/plm/store/ProductData.h"
#include "support/TestFolder.h"

namespace {

const KrTestFolder& Folder() {
    static KrTestFolder folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KrPackageReader reader;
    const HRESULT hr = reader.OpenBytes(std::string(reinterpret_cast<const char*>(data), size));
    if (hr == E_OUTOFMEMORY) return 0;
    if (FAILED(hr)) {
        if (hr != HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT)) std::abort();
        return 0;
    }
    if (reader.Manifest().root == kr::store::kNoId) std::abort();
    const std::string target = Folder().Native("extracted");
    for (const KrPackageReader::File& file : reader.Files()) {
        if (file.name.empty() || file.name == L"." || file.name == L".." ||
            file.name.find_first_of(L"\\/:") != std::wstring::npos)
            std::abort();
        const HRESULT extracted = reader.Extract(file, target);
        std::error_code ec;
        if (SUCCEEDED(extracted) && std::filesystem::file_size(target, ec) != file.size) std::abort();
        if (FAILED(extracted) && std::filesystem::exists(target, ec)) std::abort();  // no half file left
        std::filesystem::remove(target, ec);
    }
    auto db = kr::store::Database::Open(":memory:");
    if (!db) std::abort();
    (void)kr::store::ParseProductData(*db, reader.Data(), "package", &KrFuzzProductModel());
    return 0;
}
