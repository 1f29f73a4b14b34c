// MFC's collection templates: CList (a doubly linked list walked by POSITION) and CMap (a map from
// key to value). Both are templates in MFC's own header, so they are defined here.
#pragma once

#include <afx.h>

#include <iterator>
#include <map>
#include <utility>

#ifndef KR_HAS_POSITION
#define KR_HAS_POSITION
// Provides a linked list and an ordered map that callers walk with an opaque POSITION, where NULL
// means the end. In the list a position is the address of a node, so it stays valid until that
// node is removed. In the map it is a running number and says nothing about a particular entry
// once the map changes. A walk starts from a start position and passes it by reference to a step
// method, which returns the current element and moves the position on.
struct __POSITION {};
typedef __POSITION* POSITION;
#endif

// The list owns its nodes. Head and tail are both NULL exactly when the count is 0, and every
// insertion or removal goes through InsertAfter, InsertBefore, RemoveAt or RemoveAll, which keep
// these three fields in step.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct Node {
        Node* pNext;
        Node* pPrev;
        TYPE data;
    };
    static POSITION ToPos(Node* p) { return reinterpret_cast<POSITION>(p); }
    static Node* ToNode(POSITION pos) { return reinterpret_cast<Node*>(pos); }

public:
    // The block size does not affect allocation: each node is a separate new.
    explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CList() override { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // The list must not be empty; the head is dereferenced without a check.
    TYPE& GetHead() { return m_pHead->data; }
    const TYPE& GetHead() const { return m_pHead->data; }
    TYPE& GetTail() { return m_pTail->data; }
    const TYPE& GetTail() const { return m_pTail->data; }

    // On an empty list the position passed is NULL, and InsertBefore then makes the new node both
    // head and tail.
    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(ToPos(m_pHead), newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(ToPos(m_pTail), newElement); }
    // The value is copied out before RemoveAt deletes the node that holds it. The list must not be
    // empty.
    TYPE RemoveHead() {
        TYPE value = m_pHead->data;
        RemoveAt(ToPos(m_pHead));
        return value;
    }
    TYPE RemoveTail() {
        TYPE value = m_pTail->data;
        RemoveAt(ToPos(m_pTail));
        return value;
    }
    void RemoveAll() {
        for (Node* p = m_pHead; p;) {
            // The link has to be read before the node is deleted.
            Node* next = p->pNext;
            delete p;
            p = next;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return ToPos(m_pHead); }
    POSITION GetTailPosition() const { return ToPos(m_pTail); }
    // The position must not be NULL. It already names the following node on return, so the element
    // just returned can be removed without breaking the walk.
    TYPE& GetNext(POSITION& rPosition) {
        Node* p = ToNode(rPosition);
        rPosition = ToPos(p->pNext);
        return p->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const {
        Node* p = ToNode(rPosition);
        rPosition = ToPos(p->pNext);
        return p->data;
    }
    TYPE& GetPrev(POSITION& rPosition) {
        Node* p = ToNode(rPosition);
        rPosition = ToPos(p->pPrev);
        return p->data;
    }
    TYPE& GetAt(POSITION position) { return ToNode(position)->data; }
    const TYPE& GetAt(POSITION position) const { return ToNode(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { ToNode(pos)->data = newElement; }

    // Each neighbour's link, or the list's head or tail where there is no neighbour, is pointed
    // past the node. Removing A from A, B sets m_pHead to B and B's pPrev to NULL. A NULL position
    // does nothing.
    void RemoveAt(POSITION position) {
        Node* p = ToNode(position);
        if (!p) return;
        (p->pPrev ? p->pPrev->pNext : m_pHead) = p->pNext;
        (p->pNext ? p->pNext->pPrev : m_pTail) = p->pPrev;
        delete p;
        --m_nCount;
    }
    // After `position`; NULL inserts at the tail.
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
        Node* at = ToNode(position);
        // The element is copied before any link changes, so a throwing copy leaves the list as it
        // was, and newElement may refer to an element of this list.
        Node* p = new Node{nullptr, at, TYPE(newElement)};
        if (at) {
            // The old successor is relinked before at->pNext is overwritten, since that field is
            // the way to reach it.
            p->pNext = at->pNext;
            (at->pNext ? at->pNext->pPrev : m_pTail) = p;
            at->pNext = p;
        } else {
            p->pPrev = m_pTail;
            (m_pTail ? m_pTail->pNext : m_pHead) = p;
            m_pTail = p;
        }
        ++m_nCount;
        return ToPos(p);
    }
    // Before `position`; NULL inserts at the head.
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
        Node* at = ToNode(position);
        Node* p = new Node{at, nullptr, TYPE(newElement)};
        if (at) {
            p->pPrev = at->pPrev;
            (at->pPrev ? at->pPrev->pNext : m_pHead) = p;
            at->pPrev = p;
        } else {
            p->pNext = m_pHead;
            (m_pHead ? m_pHead->pPrev : m_pTail) = p;
            m_pHead = p;
        }
        ++m_nCount;
        return ToPos(p);
    }

    // The first element equal to searchValue after startAfter (from the head for NULL); NULL if none.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const {
        Node* p = startAfter ? ToNode(startAfter)->pNext : m_pHead;
        for (; p; p = p->pNext)
            if (p->data == searchValue) return ToPos(p);
        return NULL;
    }
    // The position of the nIndex-th element (from 0); NULL past the end.
    POSITION FindIndex(INT_PTR nIndex) const {
        if (nIndex < 0) return NULL;
        // For index 2 the loop takes two steps and stops at the third node; with three nodes,
        // index 3 steps on to NULL.
        Node* p = m_pHead;
        while (p && nIndex-- > 0) p = p->pNext;
        return ToPos(p);
    }

private:
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};

// Keys are ordered by std::map, so KEY needs operator< and no hash function.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    using Map = std::map<KEY, VALUE>;

public:
    explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CMap() override = default;
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_map.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_map.empty(); }
    // The table size is a tuning of MFC's hash table; kept for the calls.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) { m_nHashTableSize = hashSize; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }

    // rValue is left unchanged when the key is absent.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        auto it = m_map.find(KEY(key));
        if (it == m_map.end()) return FALSE;
        rValue = it->second;
        return TRUE;
    }
    // A missing key is inserted with a value-initialised VALUE, so reading this way can grow the
    // map; Lookup does not.
    VALUE& operator[](ARG_KEY key) { return m_map[KEY(key)]; }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { m_map[KEY(key)] = newValue; }
    BOOL RemoveKey(ARG_KEY key) { return m_map.erase(KEY(key)) ? TRUE : FALSE; }
    void RemoveAll() { m_map.clear(); }

    // Positions count the entries from 1 in key order; a change of the map ends a walk.
    POSITION GetStartPosition() const {
        return m_map.empty() ? NULL : reinterpret_cast<POSITION>(static_cast<UINT_PTR>(1));
    }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
        auto index = reinterpret_cast<UINT_PTR>(rNextPosition);
        // Each step counts again from the first entry, so a full walk costs quadratic time. With
        // three entries the positions run 1, 2, 3, then NULL; a NULL position must not be passed
        // in.
        auto it = std::next(m_map.begin(), static_cast<std::ptrdiff_t>(index - 1));
        rKey = it->first;
        rValue = it->second;
        rNextPosition = index < m_map.size() ? reinterpret_cast<POSITION>(index + 1) : NULL;
    }

private:
    Map m_map;
    INT_PTR m_nBlockSize;
    UINT m_nHashTableSize = 17;
};
