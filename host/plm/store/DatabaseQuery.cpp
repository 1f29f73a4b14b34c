// Statements of the product database: preparing once, binding, stepping, reading rows.
#include "host/plm/store/DatabaseImpl.h"
#include "host/plm/store/StoreText.h"

#include <cstring>

namespace kr::store {

Status SqliteStatus(sqlite3* db, int rc, std::string_view doing) {
    Code code = Code::Database;
    switch (rc & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            code = Code::Busy;
            break;
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_READONLY:
        case SQLITE_FULL:
        case SQLITE_PERM:
            code = Code::Io;
            break;
        case SQLITE_NOTADB:
            code = Code::Unsupported;
            break;
        default:
            break;
    }
    std::string message(doing);
    message += ": ";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return Status(code, std::move(message));
}

Date Now() { return std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now()); }

std::string Describe(Id id) { return std::to_string(id); }

Status CheckName(std::wstring_view name, std::string_view what) {
    if (name.empty()) return Status(Code::InvalidArgument, std::string(what) + " is empty");
    return {};
}

Status CheckPropertyName(std::wstring_view name) {
    if (auto s = CheckName(name, "property name"); !s) return s;
    if (name.front() == L'*')
        return Status(Code::InvalidArgument,
                      "'" + ToUtf8(name) + "' is a transient property and is not stored");
    return {};
}

namespace {
constexpr std::size_t kKeptBindText = 4096;  // bytes
}  // namespace

Query::Query(Database::Impl& impl, const char* sql) : m_impl(impl), m_sql(sql) {
    auto it = impl.statements.find(sql);
    if (it != impl.statements.end()) {
        m_stmt = it->second.stmt;
        // (A statement kept by ExecKept has not been read for them yet.)
        if (!(it->second.effects & kEffectsKnown)) it->second.effects = EffectsOf(m_stmt, sql);
        m_effects = it->second.effects;
        return;
    }
    const int rc = sqlite3_prepare_v3(impl.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_status = SqliteStatus(impl.db, rc, "preparing a statement");
        m_stmt = nullptr;
        return;
    }
    m_effects = EffectsOf(m_stmt, sql);
    impl.statements.emplace(sql, Database::Impl::KeptStatement{m_stmt, m_effects});
}

Query::~Query() {
    if (!m_stmt) return;
    sqlite3_reset(m_stmt);
    // The values stay bound, so that the next use's texts go into the buffers they leave (Step
    // sets what that use does not bind to NULL); a long text is not kept, though.
    if (m_longText) sqlite3_clear_bindings(m_stmt);
}

Query& Query::Bind(std::int64_t number) {
    if (m_stmt && m_status.ok()) {
        const int rc = sqlite3_bind_int64(m_stmt, m_next, number);
        if (rc != SQLITE_OK) m_status = SqliteStatus(m_impl.db, rc, "binding a number");
    }
    ++m_next;
    return *this;
}

Query& Query::Bind(std::wstring_view text) {
    if (m_stmt && m_status.ok()) {
        std::string& utf8 = m_impl.bindText;
        utf8.clear();
        AppendUtf8(utf8, text);
        const int rc =
            sqlite3_bind_text64(m_stmt, m_next, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        // A long text's buffer is not kept.
        if (utf8.capacity() > kKeptBindText) {
            std::string().swap(utf8);
            m_longText = true;
        }
        if (rc != SQLITE_OK) m_status = SqliteStatus(m_impl.db, rc, "binding a text");
    }
    ++m_next;
    return *this;
}

Query& Query::BindNull() {
    if (m_stmt && m_status.ok()) {
        const int rc = sqlite3_bind_null(m_stmt, m_next);
        if (rc != SQLITE_OK) m_status = SqliteStatus(m_impl.db, rc, "binding null");
    }
    ++m_next;
    return *this;
}

Query& Query::BindValue(const Value& value) {
    Bind(static_cast<std::int64_t>(value.type()));
    switch (value.type()) {
        case ValueType::Empty:
            return BindNull();
        case ValueType::Text:
            return Bind(std::wstring_view(*value.text()));
        case ValueType::Integer:
            return Bind(*value.integer());
        case ValueType::Real: {
            if (m_stmt && m_status.ok()) {
                const int rc = sqlite3_bind_double(m_stmt, m_next, *value.real());
                if (rc != SQLITE_OK) m_status = SqliteStatus(m_impl.db, rc, "binding a number");
            }
            ++m_next;
            return *this;
        }
        case ValueType::Date:
            return Bind(ToMillis(*value.date()));
        case ValueType::Boolean:
            return Bind(std::int64_t{*value.boolean() ? 1 : 0});
    }
    return BindNull();
}

Query& Query::BindOptional(const std::optional<std::wstring>& text) {
    return text ? Bind(std::wstring_view(*text)) : BindNull();
}

Query& Query::BindOptional(const std::optional<Id>& id) { return id ? Bind(std::int64_t{*id}) : BindNull(); }

namespace {

// Whether a writing statement may change rows of objects other than by adding them: one that
// inserts into, updates or deletes from another table only reads objects (in its conditions).
bool ChangesObjects(const char* sql) {
    if (!std::strstr(sql, "objects")) return false;
    auto names = [](const char* at) { return std::strncmp(at, "objects ", 8) == 0; };
    if (std::strncmp(sql, "INSERT INTO ", 12) == 0) return names(sql + 12) && std::strstr(sql, "ON CONFLICT");
    if (std::strncmp(sql, "UPDATE ", 7) == 0) return names(sql + 7);
    if (std::strncmp(sql, "DELETE FROM ", 12) == 0) return names(sql + 12);
    return true;
}

// Whether a writing statement may change which objects a view of the structure shows below
// another, or their order: anything that writes links or objects, but adding objects and setting
// when they were changed, their state or revision.
bool ChangesStructure(const char* sql) {
    if (!std::strstr(sql, "links") && !std::strstr(sql, "objects")) return false;
    if (std::strncmp(sql, "INSERT INTO objects ", 20) == 0) return std::strstr(sql, "ON CONFLICT") != nullptr;
    for (const char* plain : {"UPDATE objects SET modified = ", "UPDATE objects SET state = ",
                              "UPDATE objects SET revision = ", "UPDATE links SET modified = "})
        if (std::strncmp(sql, plain, std::strlen(plain)) == 0) return false;
    return true;
}

}  // namespace

unsigned Query::EffectsOf(sqlite3_stmt* stmt, const char* sql) {
    unsigned effects = kEffectsKnown;
    if (sqlite3_stmt_readonly(stmt)) return effects;
    if (ChangesObjects(sql)) effects |= kChangesObjects;
    if (std::strstr(sql, "links")) effects |= kChangesLinks;
    if (std::strncmp(sql, "INSERT INTO ", 12) == 0) effects |= kInserts;
    if (ChangesStructure(sql)) effects |= kChangesStructure;
    return effects;
}

bool Query::Step() {
    if (!m_stmt || !m_status.ok()) return false;
    if (m_impl.fault && m_impl.fault()) {
        m_status = Status(Code::Database, "running a statement: failed on purpose");
        return false;
    }
    if (!m_counted) {
        m_counted = true;
        // Parameters this use did not bind are NULL, whatever an earlier use bound.
        for (int i = m_next, n = sqlite3_bind_parameter_count(m_stmt); i <= n; ++i) sqlite3_bind_null(m_stmt, i);
        m_impl.CountStatement(m_sql);
        // A statement that may change rows of the objects table ends what is known about objects;
        // a plain insert only adds rows.
        if (m_effects & kChangesObjects)
            m_impl.ForgetObjects();
        // Likewise a statement that may change links ends what was checked about new links.
        else if (m_effects & kChangesLinks) {
            // A new link moves the next order on; links made inside one change were checked
            // together (CreateLinks), and the change ends the checks when it is done.
            if (!m_impl.nextOrders.empty()) m_impl.nextOrders.clear();
            if (!(m_effects & kInserts) && !m_impl.checkedLinks.empty()) m_impl.checkedLinks.clear();
        }
        // What the journal of link changes cannot be told ends it.
        if (!m_journaled && (m_effects & kChangesStructure)) m_impl.BreakLinkJournal(m_impl.changes + 1);
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) m_status = SqliteStatus(m_impl.db, rc, "running a statement");
    return false;
}

Status Query::Run() {
    while (Step()) {
    }
    return m_status;
}

bool Query::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

std::int64_t Query::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

std::wstring Query::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text) return {};
    return FromUtf8(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))));
}

std::string_view Query::Utf8(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text) return {};
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

SharedText SharedTexts::At(const Query& q, int column) {
    const std::string_view utf8 = q.Utf8(column);
    for (const auto& kept : m_kept)
        if (kept.first == utf8) return kept.second;
    SharedText text(FromUtf8(utf8));
    if (m_kept.size() < kKept) m_kept.emplace_back(std::string(utf8), text);
    return text;
}

SharedText LinkTextPool::At(const Query& q, int column) {
    const std::string_view utf8 = q.Utf8(column);
    if (auto kept = m_kept.find(utf8); kept != m_kept.end()) return kept->second;
    SharedText text(FromUtf8(utf8));
    if (m_kept.size() < kKept) m_kept.emplace(std::string(utf8), text);
    return text;
}

RawValue Query::RawAt(int column) {
    if (!m_stmt || !m_status.ok()) return RawValue();
    RawValue copy(sqlite3_value_dup(sqlite3_column_value(m_stmt, column)));
    if (!copy.get()) m_status = SqliteStatus(m_impl.db, SQLITE_NOMEM, "reading a value");
    return copy;
}

Query& Query::BindRaw(const RawValue& value) {
    if (m_stmt && m_status.ok()) {
        const int rc = sqlite3_bind_value(m_stmt, m_next, value.get());
        // A long text or blob is not kept bound, as with Bind.
        const int type = sqlite3_value_type(const_cast<sqlite3_value*>(value.get()));
        if ((type == SQLITE_TEXT || type == SQLITE_BLOB) &&
            static_cast<size_t>(sqlite3_value_bytes(const_cast<sqlite3_value*>(value.get()))) > kKeptBindText)
            m_longText = true;
        if (rc != SQLITE_OK) m_status = SqliteStatus(m_impl.db, rc, "binding a value");
    }
    ++m_next;
    return *this;
}

Value Query::ValueAt(int column) const {
    const auto type = Int(column);
    const int payload = column + 1;
    switch (static_cast<ValueType>(type)) {
        case ValueType::Empty:
            return Value();
        case ValueType::Text:
            return Value(Text(payload));
        case ValueType::Integer:
            return Value(Int(payload));
        case ValueType::Real:
            return Value(sqlite3_column_double(m_stmt, payload));
        case ValueType::Date:
            return Value(FromMillis(Int(payload)));
        case ValueType::Boolean:
            return Value(Int(payload) != 0);
    }
    return Value();
}

ReadMemo::KnownProperty Query::RememberValueAt(int column, std::uint32_t name, ReadMemo& memo) const {
    ReadMemo::KnownProperty p;
    p.name = name;
    // The code read as ValueAt reads it: one out of range is empty.
    const auto type = static_cast<ValueType>(Int(column));
    if (type == ValueType::Empty || type > ValueType::Boolean) return p;
    p.type = type;
    const int payload = column + 1;
    switch (p.type) {
        case ValueType::Text: {
            const size_t at = memo.texts.size();
            AppendFromUtf8(memo.texts, Utf8(payload));
            p.text.at = static_cast<std::uint32_t>(at);
            p.text.length = static_cast<std::uint32_t>(memo.texts.size() - at);
            break;
        }
        case ValueType::Real: p.real = sqlite3_column_double(m_stmt, payload); break;
        case ValueType::Boolean: p.number = Int(payload) != 0; break;
        default: p.number = Int(payload); break;
    }
    return p;
}

ObjectRecord ReadObject(const Query& q) {
    ObjectRecord r;
    r.id = q.IdAt(0);
    r.className = q.Text(1);
    if (!q.IsNull(2)) r.state = LifecycleState{static_cast<std::int32_t>(q.Int(2)), q.Text(3), q.Text(4)};
    r.revision = static_cast<std::int32_t>(q.Int(5));
    r.isolatedRevision = q.Int(6) != 0;
    r.created = FromMillis(q.Int(7));
    r.modified = FromMillis(q.Int(8));
    r.recycleEntry = q.IdAt(9);
    return r;
}

LinkRecord ReadLink(const Query& q) {
    LinkRecord r;
    r.id = q.IdAt(0);
    LinkTextPool& texts = q.impl().linkTexts;
    r.linkClass = texts.At(q, 1);
    r.a = q.IdAt(2);
    r.roleA = texts.At(q, 3);
    r.b = q.IdAt(4);
    r.roleB = texts.At(q, 5);
    r.order = q.Int(6);
    r.created = FromMillis(q.Int(7));
    r.modified = FromMillis(q.Int(8));
    return r;
}

}  // namespace kr::store
