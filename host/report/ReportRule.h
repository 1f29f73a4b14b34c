// The propagation rule that the report engine asks about every next node of its walk, as the client
// registers it from a module's export (CBomExport::PropagationRuleForReport). Arguments: the node the
// walk stands on, the node it could go to, and the answer (VT_I2): 0 take the next node, 2 leave it
// out with everything below it. The rule may set the next node's execution flag (see ReportEngine.h).
#pragma once

#include <KrPlatform.h>

#include <functional>

using KrReportPropagationRule = std::function<HRESULT(
    IKrOtlBehaviorPropagationNode* pCurNode, IKrOtlBehaviorPropagationNode* pNextNode, VARIANT* pResult)>;

// Registers the rule in place of the one before (empty: none, every next node is taken), and hands
// back that one.
KrReportPropagationRule KrSetReportPropagationRule(KrReportPropagationRule rule);

// The rule registered for the life of the scope; the one before comes back afterwards.
class KrReportPropagationRuleScope {
public:
    explicit KrReportPropagationRuleScope(KrReportPropagationRule rule)
        : m_before(KrSetReportPropagationRule(std::move(rule))) {}
    ~KrReportPropagationRuleScope() { KrSetReportPropagationRule(std::move(m_before)); }
    KrReportPropagationRuleScope(const KrReportPropagationRuleScope&) = delete;
    KrReportPropagationRuleScope& operator=(const KrReportPropagationRuleScope&) = delete;

private:
    KrReportPropagationRule m_before;
};

// The registered rule (empty when none).
const KrReportPropagationRule& KrCurrentReportPropagationRule();
