// Scope guard over a list of owning pointers: when it ends, every object of the list is deleted
// and the list is emptied (the list object itself stays usable), unless keep was set.
#pragma once

#include <list>

template <class T>
class CListAutoClean {
public:
    explicit CListAutoClean(std::list<T*>& lst) : m_pList(&lst), keep(false) {}
    virtual ~CListAutoClean() {
        if (keep) return;
        for (T*& pItem : *m_pList) {
            if (pItem != nullptr) {
                delete pItem;
                pItem = nullptr;
            }
        }
        m_pList->clear();
    }
    CListAutoClean(const CListAutoClean&) = delete;
    CListAutoClean& operator=(const CListAutoClean&) = delete;

    std::list<T*>* m_pList;
    bool keep;
};
