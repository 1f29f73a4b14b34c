// Test access to the script host: the last script error of this thread, and a smaller budget for
// scripts started on this thread while a scope lives.
//
//   KrClearLastScriptError();
//   EXPECT_EQ(script.InitFunc(file, L"SpaceRow"), OLESCRIPT_E_SYNTAX);
//   EXPECT_EQ(KrLastScriptError().text, L"SpaceRow.txt:3: SyntaxError: ...");
//
//   KrScriptBudgetScope small({.steps = 10'000});
#pragma once

#include "host/script/ScriptError.h"
#include "host/script/ScriptHeap.h"

inline const KrScriptError& KrLastScriptError() { return KrLastScriptErrorRecord(); }
inline void KrClearLastScriptError() { KrClearLastScriptErrorRecord(); }

class KrScriptBudgetScope {
public:
    explicit KrScriptBudgetScope(KrScriptBudget budget) : m_previous(KrCurrentScriptBudget()) {
        KrSetScriptBudget(&budget);
    }
    ~KrScriptBudgetScope() { KrSetScriptBudget(&m_previous); }
    KrScriptBudgetScope(const KrScriptBudgetScope&) = delete;
    KrScriptBudgetScope& operator=(const KrScriptBudgetScope&) = delete;

private:
    KrScriptBudget m_previous;
};
