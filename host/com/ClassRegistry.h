// The host's class registry: the classes CoCreateInstance, CoGetClassObject, CLSIDFromProgID and
// OleRun's callers find by class id. Host libraries register the platform objects they implement;
// tests replace registrations through host/testing/ClassRegistry.h. Thread-safe.
#pragma once

#include <objbase.h>

#include <functional>

// Makes a new object of the class and hands out its IUnknown holding one reference.
using KrClassFactory = std::function<HRESULT(IUnknown** ppObject)>;

// Registers (or re-registers) a class, optionally under a ProgID ("Excel.Application"; matched
// without regard to case).
void KrRegisterClass(REFCLSID clsid, KrClassFactory factory, const wchar_t* progId = nullptr);
void KrUnregisterClass(REFCLSID clsid);
bool KrIsClassRegistered(REFCLSID clsid);
bool KrClassOfProgId(const wchar_t* progId, CLSID& clsid);

// Puts factory in place of the class's current one and returns that one (empty when the class was
// not registered); an empty factory unregisters. ProgIDs are not touched.
KrClassFactory KrExchangeClass(REFCLSID clsid, KrClassFactory factory);

// A new object of the class: REGDB_E_CLASSNOTREG when it is not registered, else the factory's
// answer (E_UNEXPECTED if it claims success without an object).
HRESULT KrCreateObject(REFCLSID clsid, IUnknown** ppObject);

// Test hook: asked with the class id before each creation of a registered class; a failure is the
// creation's answer. Empty: every creation goes to its factory.
void KrSetCreationFault(std::function<HRESULT(REFCLSID)> fault);

// Registration for the life of a static object of a host library:
//   static const KrClassRegistration registration(CLSID_KrIDispatchArray, &CreateDispatchArray);
// A class id that another library has registered this way already is refused (and logged to
// stderr); the first stays. At its end a registration removes the class only if it made it.
class KrClassRegistration {
public:
    KrClassRegistration(REFCLSID clsid, KrClassFactory factory, const wchar_t* progId = nullptr);
    ~KrClassRegistration();
    KrClassRegistration(const KrClassRegistration&) = delete;
    KrClassRegistration& operator=(const KrClassRegistration&) = delete;

private:
    CLSID m_clsid;
    const void* m_owner = nullptr;
    bool m_registered = false;
};
