/*
 * Holds three counted interface pointers and a name list, with copy, assignment and destruction
 * all going through Take to keep the counts right.
 */
#include "LotInputResultAndObject.h"

namespace {
// AddRef comes before Release because dropping the old pointer might otherwise destroy the source
// too; a null source just empties the target.
void Take(IUnknown*& pTarget, IUnknown* pSource) {
    if (pTarget == pSource) return;
    if (pSource != nullptr) pSource->AddRef();
    if (pTarget != nullptr) pTarget->Release();
    pTarget = pSource;
}
}  // namespace

CLotInputResultAndObject::CLotInputResultAndObject() : m_pResult(nullptr), m_pObject(nullptr), m_pLink(nullptr) {}

CLotInputResultAndObject::CLotInputResultAndObject(const CLotInputResultAndObject& other)
    : m_pResult(nullptr), m_pObject(nullptr), m_pLink(nullptr), m_lstName(other.m_lstName) {
    // Take releases what the target holds, so the members must be null beforehand.
    Take(m_pResult, other.m_pResult);
    Take(m_pObject, other.m_pObject);
    Take(m_pLink, other.m_pLink);
}

CLotInputResultAndObject& CLotInputResultAndObject::operator=(const CLotInputResultAndObject& other) {
    Take(m_pResult, other.m_pResult);
    Take(m_pObject, other.m_pObject);
    Take(m_pLink, other.m_pLink);
    if (this != &other) m_lstName = other.m_lstName;
    return *this;
}

CLotInputResultAndObject::~CLotInputResultAndObject() {
    Take(m_pResult, nullptr);
    Take(m_pObject, nullptr);
    Take(m_pLink, nullptr);
    m_lstName.clear();
}
