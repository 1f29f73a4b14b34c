// Transactions of the product database. Every level is an SQLite savepoint: the outermost one
// opens the transaction and commits it when released. Each changing operation adds a savepoint of
// its own (OpScope), so that a failure half way leaves nothing behind.
#include "host/plm/store/DatabaseImpl.h"

#include <algorithm>
#include <utility>

namespace kr::store {
namespace {

Status LostStatus() {
    return Status(Code::Database,
                  "the database rolled the transaction back after an earlier failure; "
                  "close every open level and begin again");
}

Status FaultStatus() { return Status(Code::Database, "failed on purpose"); }

Status SpoiltStatus() {
    return Status(Code::Database,
                  "a change that failed inside this transaction could not be taken back; "
                  "roll the transaction back");
}

}  // namespace

void Database::SetFault(std::function<bool()> fail) { m->fault = std::move(fail); }

std::uint64_t Database::StatementCount() const { return m->statementsRun; }

void Database::SetStatementProfile(std::unordered_map<const char*, std::uint64_t>* profile) {
    m->statementProfile = profile;
}

Status Database::Begin() {
    if (m->transactionLost) return LostStatus();
    if (m->fault && m->fault()) return FaultStatus();
    if (auto s = m->ExecKept("SAVEPOINT kr_tx", "beginning a transaction"); !s) return s;
    m->levels.push_back(m->nextSerial++);
    m->pendingAtLevel.push_back(m->pendingNextId);
    return {};
}

Status Database::Commit() {
    if (m->levels.empty()) return Status(Code::TransactionState, "commit without an open transaction");
    if (m->transactionLost) {
        if (m->spoiltLevel == m->levels.back()) m->spoiltLevel = 0;
        m->levels.pop_back();
        m->pendingAtLevel.pop_back();
        m->EndLostLevel();
        return LostStatus();
    }
    // What a failed change left behind must not be kept.
    if (m->spoiltLevel == m->levels.back()) return SpoiltStatus();
    // A failed release (a busy file at the outermost level) leaves the level open: the caller may
    // try again or roll back.
    if (m->fault && m->fault()) return FaultStatus();
    // The identities the transaction's changes handed out are counted with it.
    if (m->levels.size() == 1 && m->opDepth == 0) {
        if (auto s = m->FlushNextId(); !s) {
            m->CheckTransactionLost();
            return s;
        }
    }
    if (auto s = m->ExecKept("RELEASE kr_tx", "committing a transaction"); !s) {
        m->CheckTransactionLost();
        return s;
    }
    m->levels.pop_back();
    m->pendingAtLevel.pop_back();
    return {};
}

Status Database::Rollback() {
    if (m->levels.empty()) return Status(Code::TransactionState, "rollback without an open transaction");
    ++m->changes;
    m->knownNextId = 0;
    // The counter goes back with the changes of the level.
    m->pendingNextId = m->pendingAtLevel.back();
    m->pendingAtLevel.pop_back();
    // What the level undoes is not in the journal's terms.
    m->BreakLinkJournal(m->changes);
    // With the level goes what a failed change left in it.
    if (m->spoiltLevel == m->levels.back()) m->spoiltLevel = 0;
    if (!m->transactionLost) {
        Status s = m->ExecKept("ROLLBACK TO kr_tx", "rolling back a transaction");
        if (s) s = m->ExecKept("RELEASE kr_tx", "rolling back a transaction");
        if (s) {
            m->levels.pop_back();
            return {};
        }
        // The savepoints can no longer be trusted to match the levels: refuse changes until the
        // outermost level ends, and then undo everything.
        m->transactionLost = true;
        m->pendingNextId = 0;
        std::fill(m->pendingAtLevel.begin(), m->pendingAtLevel.end(), 0);
    }
    m->levels.pop_back();
    m->EndLostLevel();
    return {};
}

int Database::TransactionDepth() const { return static_cast<int>(m->levels.size()); }

OpScope::OpScope(Database::Impl& impl, Undo undo) : m_impl(impl) {
    if (impl.transactionLost) {
        m_status = LostStatus();
        return;
    }
    if (impl.spoiltLevel != 0) {
        m_status = SpoiltStatus();
        return;
    }
    // Outside a transaction the savepoint is what makes the change one.
    m_savepoint = undo == Undo::Savepoint || impl.levels.empty();
    if (m_savepoint) m_status = impl.ExecKept("SAVEPOINT kr_op", "starting a change");
    m_open = m_status.ok();
    m_began = impl.changes;
    m_pendingAtBegin = impl.pendingNextId;
    m_rowsAtBegin = sqlite3_total_changes64(impl.db);
    if (m_open) ++impl.opDepth;
}

OpScope::~OpScope() {
    if (!m_open) return;
    m_impl.knownNextId = 0;
    if (--m_impl.opDepth == 0) m_impl.pendingNextId = m_impl.transactionLost ? 0 : m_pendingAtBegin;
    if (!m_savepoint) {
        // SQLite may have rolled the whole transaction back on its own.
        m_impl.CheckTransactionLost();
        if (m_impl.transactionLost) return;
        // Nothing written (a statement that fails writes nothing): nothing to take back.
        bool undone = sqlite3_total_changes64(m_impl.db) == m_rowsAtBegin;
        if (!undone && m_undo) {
            undone = m_undo().ok();
            m_impl.CheckTransactionLost();
            if (m_impl.transactionLost) return;
        }
        if (undone) {
            m_impl.UndoLinkNotes(m_began);
            return;
        }
        // What the change left stays until the level is rolled back; nothing read before holds.
        m_impl.spoiltLevel = m_impl.levels.back();
        m_impl.ForgetObjects();
        ++m_impl.changes;
        m_impl.BreakLinkJournal(m_impl.changes);
        return;
    }
    const bool undone = m_impl.ExecKept("ROLLBACK TO kr_op", "undoing a failed change").ok();
    (void)m_impl.ExecKept("RELEASE kr_op", "undoing a failed change");
    m_impl.CheckTransactionLost();
    // The database is as it was when the change began: so is the journal, unless the undo failed.
    if (undone)
        m_impl.UndoLinkNotes(m_began);
    else
        m_impl.BreakLinkJournal(m_impl.changes + 1);
}

Status OpScope::Commit() {
    if (!m_open) return m_status.ok() ? Status(Code::TransactionState, "change already ended") : m_status;
    // The identities the change handed out are counted with it, or with the transaction it is in.
    if (m_impl.opDepth == 1 && m_impl.levels.empty())
        if (auto s = m_impl.FlushNextId(); !s) return s;
    if (auto s = m_savepoint ? m_impl.ExecKept("RELEASE kr_op", "finishing a change") : Status(); !s) {
        // Outside a transaction of the caller this release is the commit; when it fails the
        // destructor undoes the change.
        return s;
    }
    m_open = false;
    --m_impl.opDepth;
    ++m_impl.changes;
    return {};
}

Transaction::Transaction(Database& db) : m_db(&db) {
    m_status = db.Begin();
    if (m_status) m_serial = db.m->levels.back();
}

Transaction::Transaction(Transaction&& other) noexcept
    : m_db(other.m_db), m_serial(other.m_serial), m_status(std::move(other.m_status)) {
    other.m_serial = 0;
}

bool Transaction::active() const {
    if (!m_serial || !m_db || !m_db->m) return false;
    for (std::uint64_t serial : m_db->m->levels)
        if (serial == m_serial) return true;
    return false;
}

Transaction::~Transaction() {
    if (!active()) return;
    // Levels opened inside this one and still open end with it.
    while (!m_db->m->levels.empty()) {
        const bool mine = m_db->m->levels.back() == m_serial;
        (void)m_db->Rollback();
        if (mine) break;
    }
}

Status Transaction::Commit() {
    if (!active()) return Status(Code::TransactionState, "the transaction is not open");
    if (m_db->m->levels.back() != m_serial)
        return Status(Code::TransactionState, "a transaction inside this one is still open");
    return m_db->Commit();
}

Status Transaction::Rollback() {
    if (!active()) return Status(Code::TransactionState, "the transaction is not open");
    if (m_db->m->levels.back() != m_serial)
        return Status(Code::TransactionState, "a transaction inside this one is still open");
    return m_db->Rollback();
}

}  // namespace kr::store
