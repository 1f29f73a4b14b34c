// The reference for the cut and paste benchmark: a plain SQLite program that writes what a cut and
// a copy of parts write to the product database (the same tables and indexes), in one transaction
// per paste, with statements prepared once.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <vector>

class PasteReference {
public:
    // An assembly "from" with `parts` parts and an assembly "to" with `siblings` parts already, each
    // part hanging by a link that carries a quantity.
    PasteReference(int parts, int siblings);
    ~PasteReference();
    PasteReference(const PasteReference&) = delete;
    PasteReference& operator=(const PasteReference&) = delete;

    // Moves the first n parts of one assembly to the end of the other: per part the old link and
    // its attribute are deleted, a new link with the attribute is inserted.
    void CutToDestination(int n) { Cut(m_from, m_to, n); }
    void CutBack(int n) { Cut(m_to, m_from, n); }
    // Copies the first n parts of "from" below "to": per part a new object with its properties and a
    // new link. Rolled back by Undo.
    void CopyToDestination(int n);
    void Undo();

private:
    struct Link {
        std::int64_t id, part;
    };
    sqlite3_stmt* Prepare(const char* sql);
    void Exec(const char* sql);
    void Step(sqlite3_stmt* stmt);
    std::int64_t AddObject(const char* cls, int number);
    std::int64_t AddLink(std::int64_t a, std::int64_t b);
    void Cut(std::vector<Link>& from, std::vector<Link>& to, int n);

    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    sqlite3_stmt *m_insertObject, *m_insertProp, *m_insertLink, *m_deleteLink, *m_deleteProps;
    sqlite3_stmt *m_copyObject, *m_copyProps;
    std::int64_t m_nextId = 1, m_nextOrder = 1;
    std::int64_t m_fromId = 0, m_toId = 0;
    std::vector<Link> m_from, m_to;  // the links of each assembly, in order
};
