// The package file of the pack tool: a zip holding
//   "manifest.xml"              <package format="1" root="12" revisions="current" states="yes"
//   managers="yes"/> "data.xml"                  the packed objects, links and states in the product data
//   file's shape "files/<id>/<file name>"    the stored files of the packed documents, by the document's
//   identity
// A package comes from outside, so the reader trusts nothing in it: the number of entries and the
// size of each (declared, and as it inflates) are bounded, every name must be one of the forms
// above with a plain file name, and the manifest must be well-formed. A package that breaks any
// rule is refused whole with HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT).
#pragma once

#include <KrPlatform.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/plm/store/Records.h"

struct KrPackageManifest {
    kr::store::Id root = kr::store::kNoId;
    bool allRevisions = false;  // "revisions": "current" or "all"
    bool states = true;         // whether the objects' states were packed
    bool managers = true;       // whether the objects' managers were packed
};

// The manifest's text for a package; and its reading (a manifest without the option attributes,
// as the first packages were written, reads as "current", "yes", "yes").
std::string KrPackageManifestXml(const KrPackageManifest& manifest);
HRESULT KrParsePackageManifest(std::string_view xml, KrPackageManifest& manifest);

inline constexpr std::uint64_t kKrMaxPackageEntries = 100000;
inline constexpr std::uint64_t kKrMaxPackageXml = 256ull * 1024 * 1024;         // data.xml
inline constexpr std::uint64_t kKrMaxPackageFile = 512ull * 1024 * 1024;        // one stored file
inline constexpr std::uint64_t kKrMaxPackageTotal = 4ull * 1024 * 1024 * 1024;  // all of it, inflated

// Writes a package through a temporary file beside it, renamed over it.
class KrPackageWriter {
public:
    void AddText(std::string name, std::string bytes);
    // A stored file, read when the package is written.
    void AddFile(kr::store::Id document, const std::wstring& fileName, std::string nativeSource);
    HRESULT Write(const std::string& nativeTarget) const;

private:
    struct Entry {
        std::string name;
        std::string bytes;
        std::string source;  // a native path; empty: bytes
    };
    std::vector<Entry> m_entries;
};

class KrPackageReader {
public:
    struct File {
        kr::store::Id document = kr::store::kNoId;
        std::wstring name;  // a plain file name
        std::uint64_t index = 0;
        std::uint64_t size = 0;
    };

    KrPackageReader();
    ~KrPackageReader();
    KrPackageReader(const KrPackageReader&) = delete;
    KrPackageReader& operator=(const KrPackageReader&) = delete;

    // Opens the package and checks its entries, reading the manifest and data.xml.
    // ERROR_FILE_NOT_FOUND when it cannot be opened at all, ERROR_FILE_CORRUPT when it breaks a rule.
    HRESULT Open(const std::string& nativePath);
    // The same over bytes in memory (kept by the reader while it lives).
    HRESULT OpenBytes(std::string bytes);

    const KrPackageManifest& Manifest() const { return m_manifest; }
    const std::string& Data() const { return m_data; }
    const std::vector<File>& Files() const { return m_files; }

    // Inflates a stored file into the native path (made or replaced). ERROR_FILE_CORRUPT when it
    // does not inflate to the size it declares; the Win32 error of a file that cannot be written.
    HRESULT Extract(const File& file, const std::string& nativeTarget) const;

private:
    HRESULT Check();
    struct Zip;
    std::unique_ptr<Zip> m_zip;
    std::string m_bytes;
    KrPackageManifest m_manifest;
    std::string m_data;
    std::vector<File> m_files;
};
