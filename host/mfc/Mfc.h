// Client and test access to MFC's module state and its chain of extension libraries.
#pragma once

#include <vector>

#include <afxstate.h>

// The application's instance: becomes the module state's instance handle and current resource
// handle. The client and tests call it at start; until then both are the main program's.
void KrSetApplicationInstance(HINSTANCE hInstance);

// The chain of extension libraries in search order (the last one loaded first).
std::vector<CDynLinkLibrary*> KrExtensionChain();

// How many of the next AfxInitExtensionModule calls fail (return FALSE and leave the record as it was).
void KrSetExtensionInitFailures(int calls);
int KrExtensionInitFailures();

// Makes the next `calls` AfxInitExtensionModule calls fail while the scope lives.
class KrFailExtensionInit {
public:
    explicit KrFailExtensionInit(int calls = 1) : m_saved(KrExtensionInitFailures()) {
        KrSetExtensionInitFailures(calls);
    }
    ~KrFailExtensionInit() { KrSetExtensionInitFailures(m_saved); }
    KrFailExtensionInit(const KrFailExtensionInit&) = delete;
    KrFailExtensionInit& operator=(const KrFailExtensionInit&) = delete;

private:
    int m_saved;
};
