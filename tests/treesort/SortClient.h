// What every sort test starts from: the module attached, and the client's configuration and system
// user-data folders below a fresh test folder, with the parameter file's options reset.
#pragma once

#include <bit>

#include "frame/KrToolsDll.h"
#include "host/plm/meta/ParamValues.h"
#include "host/plm/session/Platform.h"
#include "host/win/resources/ResourceTable.h"
#include "support/TestFolder.h"

// The module's instance handle, or null when its entry refused to attach.
inline HINSTANCE AttachSortClient(const KrTestFolder& folder) {
    HINSTANCE module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
    if (!DllMain(module, DLL_PROCESS_ATTACH, nullptr)) return nullptr;
    KrSystemFolders folders;
    folders.appConfig = folder.Windows() + L"\\config";
    folders.systemUserData = folder.Windows() + L"\\sysdata";
    KrCurrentPlatform().SetFolders(folders);
    KrCurrentParamValues().Reset();
    return module;
}

inline void DetachSortClient(HINSTANCE module) {
    KrCurrentParamValues().Reset();
    KrCurrentPlatform().SetFolders({});
    DllMain(module, DLL_PROCESS_DETACH, nullptr);
}
