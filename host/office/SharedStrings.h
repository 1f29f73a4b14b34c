// The shared string table (xl/sharedStrings.xml). Entries of the file are kept as they are written
// (rich text and phonetic runs included); texts the engine writes are added once each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/office/StringPool.h"
#include "host/office/ZipPackage.h"

namespace kr::office {

class SharedStrings {
public:
    SharedStrings();
    // An existing table; false when it is not one.
    bool Load(std::string_view xml);

    // The index of a text (UTF-8) as a new entry, or of the entry already added for it.
    uint32_t Add(std::string_view text);
    // The plain text of an entry (runs joined); "" for an index out of range.
    std::string Text(uint32_t index) const;
    uint32_t Count() const { return m_existing.Size() + m_added.Size(); }

    bool Dirty() const { return m_added.Size() > 0 && m_addedSinceSave; }
    void SetClean() { m_addedSinceSave = false; }
    // The part's bytes, produced while the package is written.
    std::unique_ptr<ChunkSource> Writer() const;

private:
    friend class SharedStringsWriter;
    std::string m_head;  // declaration and start tag, without count attributes
    std::string m_tail;  // what followed the entries (extLst) and the end tag
    std::string m_prefix;
    StringPool m_existing;  // raw <si> elements of the file
    StringPool m_added;     // plain texts
    bool m_addedSinceSave = false;
};

}  // namespace kr::office
