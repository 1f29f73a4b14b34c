/*
 * Keeps one registered prompt that supplies the packing options, and runs the file dialog that
 * picks a package to unpack; both questions answer S_FALSE on cancel.
 */
#include "host/plm/services/PackPrompt.h"

#include <shlobj.h>

#include "host/kit/KitFileDialog.h"
#include "host/plm/session/Platform.h"

namespace {

KrPackageOptionsPrompt& Registered() {
    // Built on first call, so registration works even during static initialization.
    static KrPackageOptionsPrompt prompt;
    return prompt;
}

}  // namespace

KrPackageOptionsPrompt KrSetPackageOptionsPrompt(KrPackageOptionsPrompt prompt) {
    KrPackageOptionsPrompt before = std::move(Registered());
    Registered() = std::move(prompt);
    return before;
}

HRESULT KrAskPackageOptions(KrPackageOptions& options) {
    // Drops the caller's old values, so the prompt starts from the defaults.
    options = {};
    options.folder = KrCurrentPlatform().Folders().systemUserData + L"\\Packages";
    // A copy: the prompt may register another one while it runs.
    KrPackageOptionsPrompt prompt = Registered();
    if (!prompt) return S_OK;
    const HRESULT hr = prompt(options);
    // Only an accepted answer needs a folder; a cancel passes through unchanged.
    if (hr == S_OK && options.folder.empty()) return E_INVALIDARG;
    return hr;
}

HRESULT KrAskPackageToUnpack(std::wstring& path) {
    wchar_t documents[MAX_PATH] = {0};
    std::wstring folder;
    // If this lookup fails, the dialog still opens, with an empty folder.
    if (SHGetSpecialFolderPathW(nullptr, documents, CSIDL_PERSONAL, FALSE)) folder = documents;
    std::wstring chosen;
    if (KrKitFileDialog(nullptr, L"", folder, L"krpkg", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, chosen) !=
        IDOK)
        return S_FALSE;
    path = std::move(chosen);
    return S_OK;
}
