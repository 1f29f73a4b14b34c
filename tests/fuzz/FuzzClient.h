// What the targets that read the client's files share: the run's temporary folder, and the module
// attached as the client attaches it.
#pragma once

#include <bit>
#include <cstdlib>

#include "frame/KrToolsDll.h"
#include "host/win/resources/ResourceTable.h"
#include "support/TestFolder.h"

// The run's folder, made on the first call, when setUp(folder) also sets up what the target reads
// from it (the platform's folders, the module); later calls only answer the folder.
template <class SetUp>
const KrTestFolder& KrFuzzFolder(SetUp setUp) {
    static KrTestFolder folder;
    static const bool ready = (setUp(folder), true);
    (void)ready;
    return folder;
}

// A module that does not attach leaves nothing to fuzz: the run stops.
inline void KrFuzzAttachModule() {
    HINSTANCE module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
    if (!DllMain(module, DLL_PROCESS_ATTACH, nullptr)) std::abort();
}
