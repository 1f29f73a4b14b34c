// The model's composite link tree as graphs and traversals are given it (CMetaCompositeLinkTreeRef),
// and a node (step) of it.
#pragma once

#include <KrPlatform.h>

#include "host/com/ComObject.h"
#include "host/plm/store/Model.h"

class KrCompositeLinkTree final : public KrComObject<IDispatch> {
public:
    explicit KrCompositeLinkTree(LONG type) : m_type(type) {}
    LONG Type() const { return m_type; }

private:
    LONG m_type;
};

// A step of the tree of that type, by its link class (steps are the model's, which outlives it).
class KrCompositeLinkTreeNode final : public KrComObject<IDispatch> {
public:
    KrCompositeLinkTreeNode(LONG type, const kr::store::CompositeStep* step) : m_type(type), m_step(step) {}
    LONG Type() const { return m_type; }
    const kr::store::CompositeStep* Step() const { return m_step; }

private:
    LONG m_type;
    const kr::store::CompositeStep* m_step;
};
