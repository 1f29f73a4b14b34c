// Scope guard over one pointer variable: when it ends, the object the variable then holds is
// deleted and the variable set to null, unless the guard was told to keep it.
#pragma once

template <class T>
class CPtrAutoClean {
public:
    explicit CPtrAutoClean(T** ppObject, bool bKeep = false) : m_ppObject(ppObject), m_bKeep(bKeep) {}
    virtual ~CPtrAutoClean() {
        if (m_bKeep || m_ppObject == nullptr || *m_ppObject == nullptr) return;
        delete *m_ppObject;
        *m_ppObject = nullptr;
    }
    CPtrAutoClean(const CPtrAutoClean&) = delete;
    CPtrAutoClean& operator=(const CPtrAutoClean&) = delete;

    T** m_ppObject;
    bool m_bKeep;
};
