// What the store's operations answer: a code and a message in place of exceptions, so that the
// platform objects built on top can turn every failure into their HRESULT. Only std::bad_alloc
// ever leaves the store as an exception.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kr::store {

enum class Code {
    Ok,
    NotFound,          // no live object, link, recycle-bin entry or state with that identity or name
    NoProperty,        // the object or link exists but has no property of that name
    InvalidArgument,   // an empty or transient name, a self link, an identity of the wrong kind
    Exists,            // the identity or name is taken already
    Cycle,             // the link would make an object its own ancestor
    TransactionState,  // commit or rollback without an open transaction, or out of nesting order
    Malformed,         // a model or data file that cannot be read as one (the message names file and line)
    Io,                // a file that cannot be opened, read or written
    Busy,              // the database file is locked by another connection
    Unsupported,       // a database file of another layout
    Database,          // any other failure reported by SQLite
};

// "NotFound", "Cycle", ...: for log lines and test output.
const char* CodeName(Code code);

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Code code, std::string message) : m_code(code), m_message(std::move(message)) {}

    bool ok() const { return m_code == Code::Ok; }
    explicit operator bool() const { return ok(); }
    Code code() const { return m_code; }
    // English, UTF-8; empty on success.
    const std::string& message() const { return m_message; }

private:
    Code m_code = Code::Ok;
    std::string m_message;
};

// A value or the Status that explains why there is none.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Status status) : m_status(std::move(status)) {
        // A result must carry either a value or a failure.
        if (m_status.ok()) m_status = Status(Code::Database, "no value was produced");
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const Status& status() const { return m_status; }
    Code code() const { return m_status.code(); }

    // Only valid when ok().
    T& value() & { return *m_value; }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    T& operator*() & { return *m_value; }
    const T& operator*() const& { return *m_value; }

    T value_or(T fallback) const& { return m_value ? *m_value : std::move(fallback); }

private:
    std::optional<T> m_value;
    Status m_status;
};

}  // namespace kr::store
