// Instance handles: the base address of a loaded binary, as dladdr reports it.
#include <dlfcn.h>
#include <sys/auxv.h>

#include "host/win/resources/ResourceTable.h"

HINSTANCE KrInstanceOfAddress(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

HINSTANCE KrMainProgramInstance() {
    // The program headers of the main program lie in its first mapping, whatever loaded it.
    static const HINSTANCE main = KrInstanceOfAddress(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    return main;
}
