// Failures injected into the headless MFC.
#pragma once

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
