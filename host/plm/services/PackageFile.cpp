/*
 * Builds and reads the zip package. The writer collects entries in memory and does all its file
 * work in Write, through a temporary zip that is renamed at the end. The reader goes from Open or
 * OpenBytes into Check, which walks the zip's directory, records each stored file and then
 * inflates the manifest and data.xml. Stored files stay compressed until Extract is given one of
 * those records. The zip handle in m_zip serves Check and Extract alike, and after OpenBytes it
 * reads straight from m_bytes.
 */
#include "host/plm/services/PackageFile.h"

#include <windows.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <set>

#include "host/win/kernel/Utf.h"

namespace {

using kr::store::Id;

const HRESULT kCorrupt = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);

// A decimal identity of 1..kMaxId without sign, spaces or leading zeros.
bool ParseId(std::string_view text, Id& id) {
    // Ten digits make at most 9,999,999,999, so the 64-bit value cannot overflow before it is
    // compared with kMaxId. Refusing a leading zero leaves each identity one spelling: "12"
    // passes, "012" does not.
    if (text.empty() || text.size() > 10 || text[0] == '0') return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > kr::store::kMaxId) return false;
    id = static_cast<Id>(value);
    return true;
}

// A name that stays in the document's folder: no separators, no drive or stream colon, no control
// characters, not "." or "..", and not longer than a file name can be.
bool PlainFileName(std::string_view utf8, std::wstring& name) {
    // The limit counts UTF-8 bytes. UTF-16 never needs more units than UTF-8 needs bytes, so the
    // wide name stays within 255 as well.
    if (utf8.empty() || utf8.size() > 255 || utf8 == "." || utf8 == "..") return false;
    bool replaced = false;
    name = KrFromUtf8(utf8, replaced);
    if (replaced) return false;
    for (wchar_t c : name)
        if (c < 0x20 || c == 0x7F || c == L'\\' || c == L'/' || c == L':') return false;
    // Windows drops trailing dots and spaces: "a.dwg." would land on "a.dwg".
    return name.back() != L'.' && name.back() != L' ';
}

// Makes the key for the duplicate test in Check; the name handed out in File keeps its case.
std::wstring Folded(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
    return text;
}

// Reads a whole entry of at most `limit` bytes; an entry that inflates to more or less than it
// declares is damaged.
HRESULT ReadEntry(zip_t* zip, zip_uint64_t index, std::uint64_t size, std::uint64_t limit, std::string& out) {
    // Tested before the buffer is allocated, so an oversized declaration costs no memory.
    if (size > limit) return kCorrupt;
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (file == nullptr) return kCorrupt;
    out.assign(static_cast<size_t>(size), '\0');
    // An empty entry skips this read and is judged by the probe alone.
    zip_int64_t got = size == 0 ? 0 : zip_fread(file, out.data(), size);
    char probe = 0;
    // One more byte must not come: the entry ends where it says (this also checks its CRC).
    const zip_int64_t more = got == static_cast<zip_int64_t>(size) ? zip_fread(file, &probe, 1) : -1;
    zip_fclose(file);
    // With 10 bytes declared, 10 bytes followed by 0 pass. Only 7 bytes leave `more` at -1, and an
    // eleventh byte makes it 1; both are refused.
    return got == static_cast<zip_int64_t>(size) && more == 0 ? S_OK : kCorrupt;
}

}  // namespace

// The options are written out even at their defaults. Nothing needs escaping, as the values are a
// number and fixed words.
std::string KrPackageManifestXml(const KrPackageManifest& manifest) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package format=\"1\" root=\"" +
           std::to_string(manifest.root) + "\" revisions=\"" + (manifest.allRevisions ? "all" : "current") +
           "\" states=\"" + (manifest.states ? "yes" : "no") + "\" managers=\"" +
           (manifest.managers ? "yes" : "no") + "\"/>\n";
}

HRESULT KrParsePackageManifest(std::string_view xml, KrPackageManifest& manifest) {
    // Reset first so that nothing of an earlier reading survives. After a failure the fields read
    // before it may already be set.
    manifest = {};
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) return kCorrupt;
    pugi::xml_node package = doc.document_element();
    // pugixml gives an empty string for a missing attribute, so a missing format fails here and a
    // missing root fails in ParseId.
    if (std::string_view(package.name()) != "package" ||
        std::string_view(package.attribute("format").value()) != "1")
        return kCorrupt;
    if (!ParseId(package.attribute("root").value(), manifest.root)) return kCorrupt;
    // Reads a two-word option. An absent attribute takes the fallback, but a present one must
    // match a word exactly: revisions="ALL" refuses the manifest instead of falling back to
    // "current".
    auto choice = [&](const char* name, const char* yes, const char* no, bool fallback, bool& value) {
        pugi::xml_attribute a = package.attribute(name);
        if (!a) {
            value = fallback;
            return true;
        }
        if (std::string_view(a.value()) == yes)
            value = true;
        else if (std::string_view(a.value()) == no)
            value = false;
        else
            return false;
        return true;
    };
    if (!choice("revisions", "all", "current", false, manifest.allRevisions) ||
        !choice("states", "yes", "no", true, manifest.states) ||
        !choice("managers", "yes", "no", true, manifest.managers))
        return kCorrupt;
    return S_OK;
}

// The reader accepts a package only with exactly one "manifest.xml" and one "data.xml", so the
// caller must add both under these names. The empty source makes Write take the bytes.
void KrPackageWriter::AddText(std::string name, std::string bytes) {
    m_entries.push_back({std::move(name), std::move(bytes), {}});
}

// Document 12 with "a.dwg" becomes "files/12/a.dwg". The name is not checked here; one that
// PlainFileName refuses makes the reader refuse the whole package.
void KrPackageWriter::AddFile(Id document, const std::wstring& fileName, std::string nativeSource) {
    m_entries.push_back(
        {"files/" + std::to_string(document) + "/" + KrToUtf8(fileName), {}, std::move(nativeSource)});
}

HRESULT KrPackageWriter::Write(const std::string& nativeTarget) const {
    const std::string temp = nativeTarget + ".tmp";
    int error = 0;
    // ZIP_TRUNCATE empties a temporary file left by an earlier run, so its entries do not mix with
    // the new ones.
    zip_t* zip = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    for (const Entry& e : m_entries) {
        // The buffer source does not copy or own its bytes (last argument 0), so m_entries must
        // stay unchanged until zip_close has read them.
        zip_source_t* source = e.source.empty() ? zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0)
                                                : zip_source_file(zip, e.source.c_str(), 0, -1);
        if (source == nullptr || zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over the source only on success; after a failure it is still ours
            // to free.
            if (source) zip_source_free(source);
            zip_discard(zip);
            return e.source.empty() ? HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)
                                    : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        }
    }
    // The stored files are read here; one that cannot be read fails the whole package.
    if (zip_close(zip) != 0) {
        // A failed zip_close leaves the archive open, so the handle must still be discarded.
        zip_discard(zip);
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    std::error_code ec;
    // Until this rename an existing target is untouched, so every failure above leaves the old
    // package in place.
    std::filesystem::rename(temp, nativeTarget, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    return S_OK;
}

// Owns the libzip handle. Discarding is enough to close it, as a package opened for reading has no
// changes to write.
struct KrPackageReader::Zip {
    zip_t* zip = nullptr;
    ~Zip() {
        if (zip) zip_discard(zip);
    }
};

// Defined here, after Zip, because unique_ptr needs the complete type to destroy it.
KrPackageReader::KrPackageReader() = default;
KrPackageReader::~KrPackageReader() = default;

HRESULT KrPackageReader::Open(const std::string& nativePath) {
    m_zip = std::make_unique<Zip>();
    int error = 0;
    m_zip->zip = zip_open(nativePath.c_str(), ZIP_RDONLY, &error);
    if (m_zip->zip == nullptr) {
        // A regular file that libzip cannot open counts as damaged; a missing path or a folder
        // counts as not found.
        std::error_code ec;
        return std::filesystem::is_regular_file(nativePath, ec) ? kCorrupt
                                                                : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    return Check();
}

HRESULT KrPackageReader::OpenBytes(std::string bytes) {
    m_zip = std::make_unique<Zip>();
    // Moved into the member before the source is made, because libzip keeps a pointer to these
    // bytes instead of a copy.
    m_bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(m_bytes.data(), m_bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return E_OUTOFMEMORY;
    }
    m_zip->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (m_zip->zip == nullptr) {
        // The archive takes over the source only when it opens.
        zip_source_free(source);
        return kCorrupt;
    }
    return Check();
}

// Checks names and declared sizes without inflating anything; the two XML entries are only noted
// by index and are read once the whole list has passed.
HRESULT KrPackageReader::Check() {
    zip_t* zip = m_zip->zip;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > kKrMaxPackageEntries) return kCorrupt;
    std::optional<zip_uint64_t> manifestAt, dataAt;
    std::uint64_t manifestSize = 0, dataSize = 0, total = 0;
    std::set<std::pair<Id, std::wstring>> seen;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE) || st.name == nullptr)
            return kCorrupt;
        const std::string_view name(st.name);
        // Subtracting avoids an overflowing sum, as total never exceeds its limit. With 3.75 GiB
        // counted, 256 MiB remain, so an entry of 300 MiB is refused although a single file may
        // have 512 MiB.
        if (st.size > kKrMaxPackageFile || st.size > kKrMaxPackageTotal - total) return kCorrupt;
        total += st.size;
        if (name == "manifest.xml" || name == "data.xml") {
            auto& at = name == "manifest.xml" ? manifestAt : dataAt;
            if (at) return kCorrupt;
            at = i;
            (name == "manifest.xml" ? manifestSize : dataSize) = st.size;
            continue;
        }
        // Folder entries that other zip programs write are no files.
        if (name == "files/") continue;
        if (name.substr(0, 6) != "files/") return kCorrupt;
        const std::string_view rest = name.substr(6);
        // "files/12/a.dwg" splits into "12" and "a.dwg". "files/12/sub/a.dwg" leaves "sub/a.dwg",
        // which PlainFileName refuses for its slash.
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return kCorrupt;
        File file;
        if (!ParseId(rest.substr(0, slash), file.document)) return kCorrupt;
        const std::string_view fileName = rest.substr(slash + 1);
        if (fileName.empty() && st.size == 0) continue;  // "files/12/"
        if (!PlainFileName(fileName, file.name)) return kCorrupt;
        // The store finds names without regard to case: two that differ only so are one file.
        if (!seen.emplace(file.document, Folded(file.name)).second) return kCorrupt;
        file.index = i;
        file.size = st.size;
        m_files.push_back(std::move(file));
    }
    if (!manifestAt || !dataAt) return kCorrupt;
    std::string manifest;
    HRESULT hr = ReadEntry(zip, *manifestAt, manifestSize, 64 * 1024, manifest);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = KrParsePackageManifest(manifest, m_manifest))) return hr;
    // data.xml has a tighter limit than the loop applies: 300 MiB passes there and fails here at
    // 256 MiB.
    return ReadEntry(zip, *dataAt, dataSize, kKrMaxPackageXml, m_data);
}

// The record must come from Files() of this same reader, since its index addresses the zip that is
// open here.
HRESULT KrPackageReader::Extract(const File& file, const std::string& nativeTarget) const {
    zip_file_t* in = zip_fopen_index(m_zip->zip, file.index, 0);
    if (in == nullptr) return kCorrupt;
    FILE* out = std::fopen(nativeTarget.c_str(), "wb");
    if (out == nullptr) {
        zip_fclose(in);
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    HRESULT hr = S_OK;
    std::uint64_t written = 0;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(in, buffer, sizeof buffer);
        // Tested before the write, so no more than the declared size ever reaches the disk.
        if (got < 0 || written + static_cast<std::uint64_t>(got) > file.size) {
            hr = kCorrupt;
            break;
        }
        if (got == 0) break;
        if (std::fwrite(buffer, 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) {
            hr = HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
            break;
        }
        written += static_cast<std::uint64_t>(got);
    }
    zip_fclose(in);
    // fclose flushes what is still buffered, so a full disk may show only here. An earlier error
    // is kept.
    if (std::fclose(out) != 0 && SUCCEEDED(hr)) hr = HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    if (SUCCEEDED(hr) && written != file.size) hr = kCorrupt;
    // No partial file stays behind. A file that stood at the target before is lost too, as fopen
    // has already emptied it.
    if (FAILED(hr)) {
        std::error_code ec;
        std::filesystem::remove(nativeTarget, ec);
    }
    return hr;
}
