/*
 * Turns a list of entries into the bytes of a tar archive in memory and supplies small image,
 * manifest and model contents to fill it. Paths and link targets are handed to the writer
 * unchecked, so a test can describe a malformed bundle as easily as a good one. Contents are
 * strings of raw bytes that may hold zeros, so their length comes from size().
 */
#pragma once
// Asset bundle archives made in tests, good and bad, with libarchive's writer.
#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace bundletest {

// Built with braces in the order path, data, kind, link, so the fields must keep that order. Only
// a File has its data written, and only the two link kinds use link.
struct Entry {
    enum class Kind { File, Dir, Symlink, Hardlink, Fifo };
    std::string path;
    std::string data;
    Kind kind = Kind::File;
    std::string link;  // the target of a link
};

inline Entry file(std::string path, std::string data) { return {std::move(path), std::move(data)}; }

// The archive's bytes: a gzip-compressed tar by default, as the packing tool writes.
inline std::string makeArchive(const std::vector<Entry>& entries, bool gzip = true) {
    // The writer fills a fixed buffer that cannot grow, so room is reserved first: 64 KiB, plus
    // each entry's data and 4096 bytes for its header and padding.
    size_t total = 1 << 16;
    for (auto& e : entries) total += e.data.size() + 4096;
    std::string out(total, '\0');
    size_t used = 0;
    struct archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    if (gzip) archive_write_add_filter_gzip(a);
    // The writer keeps pointers to out and used from here on, so out must not be resized before
    // the close below.
    if (archive_write_open_memory(a, out.data(), out.size(), &used) != ARCHIVE_OK)
        throw std::runtime_error("archive_write_open_memory failed");
    for (auto& e : entries) {
        struct archive_entry* en = archive_entry_new();
        archive_entry_set_pathname(en, e.path.c_str());
        archive_entry_set_perm(en, 0644);
        switch (e.kind) {
            case Entry::Kind::File:
                archive_entry_set_filetype(en, AE_IFREG);
                archive_entry_set_size(en, static_cast<la_int64_t>(e.data.size()));
                break;
            case Entry::Kind::Dir:
                archive_entry_set_filetype(en, AE_IFDIR);
                archive_entry_set_perm(en, 0755);
                break;
            case Entry::Kind::Symlink:
                archive_entry_set_filetype(en, AE_IFLNK);
                archive_entry_set_symlink(en, e.link.c_str());
                break;
            case Entry::Kind::Hardlink:
                // A hard link has the type of a regular file; the link target set next is what
                // marks it.
                archive_entry_set_filetype(en, AE_IFREG);
                archive_entry_set_hardlink(en, e.link.c_str());
                break;
            case Entry::Kind::Fifo:
                archive_entry_set_filetype(en, AE_IFIFO);
                break;
        }
        // The header goes first and announces the size set above, which the data must match.
        archive_write_header(a, en);
        if (e.kind == Entry::Kind::File && !e.data.empty())
            archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(en);
    }
    // Closing flushes the compressor and the end of the archive and brings used up to date, so the
    // trim to size has to come after it.
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    return out;
}

// The smallest files of each kind a bundle holds.
inline std::string png() {
    // A 1 x 1 opaque white PNG.
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0xF8, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x09, 0xFB, 0x03, 0xFD, 0x05, 0x43,
        0x45, 0xCA, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is passed because the bytes contain zeros, at which a C string would end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

inline std::string manifest(const std::vector<std::string>& names) {
    std::string s = "{\"assets\": [";
    // Names go in unescaped, so they must hold no quotes or backslashes. An empty list gives
    // {"assets": []}.
    for (size_t i = 0; i < names.size(); ++i) s += (i ? ", \"" : "\"") + names[i] + "\"";
    return s + "]}";
}

// A one-triangle glTF model whose buffer is `bufferUri`.
inline std::string gltf(const std::string& bufferUri) {
    // The 36 bytes are 3 vertices * 3 floats * 4 bytes, the size of triangleBuffer(); change both
    // together.
    return R"({"asset": {"version": "2.0"}, "buffers": [{"uri": ")" + bufferUri +
           R"(", "byteLength": 36}], "bufferViews": [{"buffer": 0, "byteLength": 36}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                 "min": [0, 0, 0], "max": [1, 1, 0]}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}], "nodes": [{"mesh": 0}],
  "scenes": [{"nodes": [0]}], "scene": 0})";
}

inline std::string triangleBuffer() {
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Copies the floats in the host's byte order, which has to be little-endian for glTF.
    return std::string(reinterpret_cast<const char*>(v), sizeof v);
}

}  // namespace bundletest
