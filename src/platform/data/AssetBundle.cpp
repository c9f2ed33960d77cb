/*
 * Loads a bundle, a tar archive optionally gzipped, into memory, checks it against limits and
 * rules, and unpacks it into a private folder mounted under a prefix of its own. Loading a
 * template then walks its JSON, follows nested templates, models and images, and rewrites each
 * accepted reference to the mounted path before the general template loader sees it. Results of
 * these checks are remembered per entry, so shared content is checked and counted once. A
 * process-wide cache record, guarded by a mutex, tracks the folders to delete when the program
 * ends. A failed step returns null, false or an empty template and puts the reason in `why`.
 */
#include "platform/data/AssetBundle.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

#include "platform/data/Assets.h"
#include "platform/data/JsonText.h"
#include "platform/data/Reflect.h"

namespace rut {

namespace {

namespace fs = std::filesystem;

// The keys a template object may carry; checkTemplate refuses a node with a key outside this list.
const std::vector<std::string> kBundleNodeKeys = {"name",  "id",         "active",   "position", "rotation",
                                                  "scale", "components", "children", "template"};

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, so a char goes through unsigned
    // char first.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isTemplateName(const std::string& e) { return endsWith(lower(e), ".json"); }
bool isModelName(const std::string& e) {
    const std::string l = lower(e);
    return endsWith(l, ".glb") || endsWith(l, ".gltf");
}
bool isTextureName(const std::string& e) {
    const std::string l = lower(e);
    return endsWith(l, ".png") || endsWith(l, ".jpg") || endsWith(l, ".jpeg");
}

// An entry's path as the bundle names it: relative, "/"-separated, no "." or ".." segments, no
// odd characters. False with `why` for a path that could leave the bundle or confuse a file system.
bool cleanPath(const std::string& raw, std::string& out, std::string& why) {
    if (raw.empty()) {
        why = "an entry without a name";
        return false;
    }
    if (raw.size() > 200) {
        why = "entry name too long";
        return false;
    }
    if (raw[0] == '/') {
        why = "entry '" + raw + "' has an absolute path";
        return false;
    }
    for (unsigned char c : raw) {
        if (!(std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '/' || c == ' ')) {
            why = "entry '" + raw + "' has a name a bundle may not use";
            return false;
        }
    }
    // Empty and "." segments are dropped, so "a//./b.png" becomes "a/b.png". Different spellings
    // of one path therefore meet at the same key, which the duplicate check and the lookups depend
    // on.
    std::vector<std::string> parts;
    std::stringstream ss(raw);
    for (std::string seg; std::getline(ss, seg, '/');) {
        if (seg.empty() || seg == ".") continue;
        if (seg == "..") {
            why = "entry '" + raw + "' leaves the bundle";
            return false;
        }
        parts.push_back(seg);
    }
    // Reached by a name such as "./", whose segments are all dropped.
    if (parts.empty()) {
        why = "an entry without a name";
        return false;
    }
    out.clear();
    for (auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return true;
}

std::string archiveText(struct archive* a) {
    const char* s = archive_error_string(a);
    return s ? s : "unknown error";
}

// Owns the libarchive reader, so every early return in fromMemory frees it.
struct ArchiveReader {
    struct archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};

// Where bundles unpack: a folder of this run, made fresh and private (mode 0700, never through a
// link) under the cache root, one folder per bundle inside it. Removed when the program ends.
struct Cache {
    // Guards root, run and made, which bundles loading on different threads share.
    std::mutex mutex;
    fs::path root;  // empty: the system's temporary folder
    fs::path run;   // this run's folder, once made
    // Bundle folders, plus run folders left behind when the cache root changed.
    std::vector<fs::path> made;
    ~Cache() {
        // The error_code overloads keep a failed delete from throwing out of a destructor.
        std::error_code ec;
        for (auto& d : made) fs::remove_all(d, ec);
        if (!run.empty()) fs::remove_all(run, ec);
    }
};
Cache& cache() {
    static Cache c;
    return c;
}
// Numbers the bundles of this process. The number names both the folder and the mount prefix, and
// being atomic it differs even between loads that run at once.
std::atomic<int> g_bundleCount{0};

// A real folder of this user's (made 0700 when missing), not a link to one.
bool privateFolder(const fs::path& dir) {
    // An existing name is accepted here only so that lstat can judge it: lstat looks at the name
    // itself, so a link is not taken for a folder, and the owner must be this user.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// This run's folder; empty when none can be made.
fs::path runFolder() {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    // Made once and then reused, so bundles share one run folder until setCacheRoot clears it.
    if (!c.run.empty()) return c.run;
    std::error_code ec;
    const fs::path parent = c.root.empty() ? fs::temp_directory_path(ec) : c.root;
    // A configured root must pass privateFolder. The system's temporary folder is shared by
    // design, so there the private part is the new folder made below.
    if (parent.empty() || (!c.root.empty() && !privateFolder(parent))) return {};
    // mkdtemp makes a new folder of mode 0700 and fails rather than reuse a name or follow a link.
    std::string pattern = (parent / "ruttrack-bundles-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards pattern holds the real folder
    // name.
    if (!::mkdtemp(pattern.data())) return {};
    c.run = pattern;
    return c.run;
}

bool writeFile(const fs::path& p, const std::string& bytes) {
    std::error_code ec;
    // A failure here is not reported by itself; it shows up as the file failing to open, which
    // makes the result false.
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Reads `bytes` bytes, at most four, most significant first: 01 2C gives 300. The caller must
// already know that they lie inside d.
uint32_t bigEndian(const std::string& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(d[at + static_cast<size_t>(i)]);
    return v;
}

// An image's size from its header (PNG's IHDR, a JPEG's frame header), before anything decodes it.
bool imageHeaderSize(const std::string& d, int& w, int& h) {
    // A PNG starts with an 8-byte signature, a 4-byte chunk length and the type IHDR; width
    // follows at 16 and height at 20, so 24 bytes are enough.
    if (d.size() >= 24 && d.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && d.compare(12, 4, "IHDR") == 0) {
        const uint32_t pw = bigEndian(d, 16, 4), ph = bigEndian(d, 20, 4);
        // The upper bound also keeps the conversion to int in range.
        if (pw == 0 || ph == 0 || pw > 1u << 30 || ph > 1u << 30) return false;
        w = static_cast<int>(pw);
        h = static_cast<int>(ph);
        return true;
    }
    if (d.size() < 4 || d.compare(0, 3, "\xff\xd8\xff") != 0) return false;
    // Walks the JPEG segments from just after the start marker until a frame header gives the
    // size. The loop condition guarantees the four bytes of marker and length.
    for (size_t at = 2; at + 4 <= d.size();) {
        if (static_cast<unsigned char>(d[at]) != 0xff) return false;
        const unsigned marker = static_cast<unsigned char>(d[at + 1]);
        // Extra 0xff bytes may pad the space before a marker, so step one byte and look again.
        if (marker == 0xff) {
            ++at;
            continue;
        }
        // These markers stand alone with no length field, so reading one would misplace every
        // later segment.
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const size_t len = bigEndian(d, at + 2, 2);
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding settings), which share the range but hold no size.
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (len < 7 || at + 9 > d.size()) return false;
            // After the marker and length comes one precision byte, so height is at 5 and width at
            // 7, in that order.
            h = static_cast<int>(bigEndian(d, at + 5, 2));
            w = static_cast<int>(bigEndian(d, at + 7, 2));
            return w > 0 && h > 0;
        }
        // The image data or the end came before any frame header, or the length is impossible,
        // since it counts its own two bytes.
        if (marker == 0xd9 || marker == 0xda || len < 2) return false;
        // The length leaves out the two marker bytes: a segment at 2 with length 16 puts the next
        // marker at 20.
        at += 2 + len;
    }
    return false;
}

// A JSON value at a dotted field path ("material.texture"), or null.
Json* fieldAt(Json& obj, const std::string& dotted) {
    Json* cur = &obj;
    std::stringstream ss(dotted);
    for (std::string key; std::getline(ss, key, '.');) {
        // The contains test comes first because operator[] on a non-const object would insert a
        // missing key. The pointer returned leads into obj, which lets checkTemplate overwrite a
        // reference in place.
        if (!cur->is_object() || !cur->contains(key)) return nullptr;
        cur = &(*cur)[key];
    }
    return cur;
}

}  // namespace

// Builds the rule set for bundles that may change appearance only. A component type missing from
// the map is refused, and an empty list means the type is allowed but has no fields checked as
// references.
BundleRules BundleRules::looksOnly() {
    BundleRules r;
    using K = Reference::Kind;
    r.components = {
        {"MeshRenderer", {{"model", K::Model}, {"material.texture", K::Texture}}},
        {"SpriteRenderer", {{"sprite", K::Texture}}},
        {"ParticleSystem", {{"sprite", K::Texture}}},
        {"BlobShadow", {}},
        {"TextMesh", {}},
    };
    // Upper bounds for numeric fields; a value equal to the cap passes.
    r.caps = {
        {"ParticleSystem", {{"maxParticles", 1000}, {"emissionRate", 1000}, {"startLifetime", 30}}},
    };
    return r;
}

// Affects bundles loaded from now on. Bundles already unpacked stay where they are.
void AssetBundle::setCacheRoot(const fs::path& dir) {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    c.root = dir;
    // The next bundle makes a run folder under the new root; the old one goes at the end.
    if (!c.run.empty()) c.made.push_back(c.run);
    c.run.clear();
}

void AssetBundle::clearLeftovers() {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    // Without a configured root the parent would be the system's temporary folder, which is not
    // swept.
    if (c.root.empty()) return;
    std::error_code ec;
    // Only the folders runs make; remove_all takes a link away without following it.
    for (fs::directory_iterator it(c.root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The rfind at position 0 is a prefix test matching the name pattern of runFolder. The
        // current run's folder is skipped because its bundles may still be in use.
        if (name.rfind("ruttrack-bundles-", 0) == 0 && it->path() != c.run) {
            // A separate error code, because the loop stops on ec and one folder that cannot be
            // removed should not end the sweep.
            std::error_code rm;
            fs::remove_all(it->path(), rm);
        }
    }
}

std::shared_ptr<AssetBundle> AssetBundle::fromFile(const std::string& name, const fs::path& file,
                                                   std::string& why, const BundleLimits& limits,
                                                   BundleRules rules) {
    std::error_code ec;
    // Asks for the size first, so an oversized file is refused before its bytes are read into
    // memory.
    const auto size = fs::file_size(file, ec);
    if (ec) {
        why = "cannot read the file";
        return nullptr;
    }
    if (size > limits.maxArchiveBytes) {
        why = "the archive is over the size cap (" + std::to_string(size) + " bytes, at most " +
              std::to_string(limits.maxArchiveBytes) + ")";
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return fromMemory(name, bytes, why, limits, std::move(rules));
}

// Reads the whole archive into memory under the limits, checks the manifest, and only then touches
// the disk. Templates, models and images are not examined here; that waits for loadTemplate.
std::shared_ptr<AssetBundle> AssetBundle::fromMemory(const std::string& name, std::string_view bytes,
                                                     std::string& why, const BundleLimits& limits,
                                                     BundleRules rules) {
    if (bytes.size() > limits.maxArchiveBytes) {
        why = "the archive is over the size cap (" + std::to_string(bytes.size()) + " bytes, at most " +
              std::to_string(limits.maxArchiveBytes) + ")";
        return nullptr;
    }
    if (bytes.empty()) {
        why = "not a bundle archive (empty)";
        return nullptr;
    }
    ArchiveReader r;
    // Just the gzip filter and the tar format are switched on, so other archive types that
    // libarchive knows fail to open or to give a header.
    archive_read_support_filter_gzip(r.a);
    archive_read_support_format_tar(r.a);
    if (archive_read_open_memory(r.a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
        why = "not a bundle archive (" + archiveText(r.a) + ")";
        return nullptr;
    }
    // Keyed by cleaned path. The map's order also makes entries() come out sorted.
    std::map<std::string, std::string> files;
    size_t unpacked = 0, entries = 0;
    for (;;) {
        struct archive_entry* e = nullptr;
        const int h = archive_read_next_header(r.a, &e);
        if (h == ARCHIVE_EOF) break;
        if (h != ARCHIVE_OK) {
            // A failure before any file was read most likely means that this is no archive at all;
            // after one, the archive is damaged or cut short.
            why = (files.empty() ? "not a bundle archive (" : "damaged or truncated archive (") +
                  archiveText(r.a) + ")";
            return nullptr;
        }
        const char* raw = archive_entry_pathname(e);
        const std::string rawName = raw ? raw : "";
        const auto type = archive_entry_filetype(e);
        // Links are refused outright, since a link's target could lie outside the folder the
        // bundle unpacks into.
        if (archive_entry_hardlink(e) || archive_entry_symlink(e) || type == AE_IFLNK) {
            why = "entry '" + rawName + "' is a link";
            return nullptr;
        }
        std::string path;
        if (!cleanPath(rawName, path, why)) return nullptr;
        // Counted before directories are skipped, so an archive full of directories also meets the
        // cap.
        if (++entries > limits.maxEntries) {
            why = "more than " + std::to_string(limits.maxEntries) + " entries";
            return nullptr;
        }
        // Directories need no record, because writeFile creates the parents of each file.
        if (type == AE_IFDIR) continue;
        if (type != AE_IFREG) {
            why = "entry '" + rawName + "' is not a plain file";
            return nullptr;
        }
        if (files.count(path)) {
            why = "entry '" + path + "' appears twice";
            return nullptr;
        }
        // An early way out when the header admits to being too large; the loop below enforces the
        // same cap on the real bytes.
        if (archive_entry_size_is_set(e) &&
            archive_entry_size(e) > static_cast<la_int64_t>(limits.maxEntryBytes)) {
            why = "entry '" + path + "' is over the size cap";
            return nullptr;
        }
        // Counted as read, not as the header claims: a header may lie.
        std::string data;
        char buf[16384];
        for (;;) {
            const la_ssize_t n = archive_read_data(r.a, buf, sizeof buf);
            if (n == 0) break;
            if (n < 0) {
                why = "damaged or truncated archive (" + archiveText(r.a) + ")";
                return nullptr;
            }
            unpacked += static_cast<size_t>(n);
            // Tested before the append, so data never grows past the cap, even for a small archive
            // that expands enormously.
            if (data.size() + static_cast<size_t>(n) > limits.maxEntryBytes) {
                why = "entry '" + path + "' is over the size cap";
                return nullptr;
            }
            // This total runs over all entries, so many files that each pass the entry cap are
            // still stopped together.
            if (unpacked > limits.maxUnpackedBytes) {
                why = "the unpacked size is over the cap (" + std::to_string(limits.maxUnpackedBytes) +
                      " bytes)";
                return nullptr;
            }
            data.append(buf, static_cast<size_t>(n));
        }
        files.emplace(path, std::move(data));
    }
    if (files.empty()) {
        why = "an empty archive";
        return nullptr;
    }
    auto m = files.find("manifest.json");
    if (m == files.end()) {
        why = "no manifest.json";
        return nullptr;
    }
    Json manifest;
    JsonTextError je;
    if (!parseJsonText(m->second, manifest, je)) {
        why = "the manifest is not JSON: " + je.jsonPath + ": " + je.reason;
        return nullptr;
    }
    if (!manifest.is_object() || !manifest.contains("assets") || !manifest["assets"].is_array() ||
        manifest["assets"].empty()) {
        why = "the manifest lists no assets (expected {\"assets\": [names...]})";
        return nullptr;
    }
    std::vector<std::string> names;
    for (auto& a : manifest["assets"]) {
        std::string clean;
        if (!a.is_string() || !cleanPath(a.get<std::string>(), clean, why)) {
            // Replaces the reason cleanPath gave, so that the message points at the manifest.
            why = "the manifest names an asset it may not: " +
                  (a.is_string() ? a.get<std::string>() : dumpJson(a));
            return nullptr;
        }
        if (!files.count(clean)) {
            why = "the manifest names '" + clean + "', which is not in the bundle";
            return nullptr;
        }
        // Stored in cleaned form, which is the spelling loadTemplate compares against.
        names.push_back(clean);
    }

    auto b = std::shared_ptr<AssetBundle>(new AssetBundle());
    b->name_ = name;
    b->assetNames_ = std::move(names);
    b->rules_ = std::move(rules);
    b->limits_ = limits;
    // For the third bundle the prefix is "@bundles/3" and the folder is "3" inside the run folder.
    const int n = ++g_bundleCount;
    b->prefix_ = "@bundles/" + std::to_string(n);
    const fs::path run = runFolder();
    std::error_code ec;
    // mkdir fails when the name exists, so a bundle starts in an empty folder of its own.
    if (run.empty() || ::mkdir((run / std::to_string(n)).c_str(), 0700) != 0) {
        why = "cannot make a private folder to unpack into";
        return nullptr;
    }
    // dir_ stays empty until the folder exists, so a bundle dropped before this point leaves its
    // destructor nothing to undo.
    b->dir_ = run / std::to_string(n);
    for (auto& [path, data] : files) {
        if (path == "manifest.json") continue;
        if (!writeFile(b->dir_ / path, data)) {
            fs::remove_all(b->dir_, ec);
            why = "cannot unpack into '" + b->dir_.string() + "'";
            return nullptr;
        }
    }
    {
        // Recorded for deletion at the end of the program, which covers a bundle whose destructor
        // leaves its folder alone.
        auto& c = cache();
        std::lock_guard lock(c.mutex);
        c.made.push_back(b->dir_);
    }
    Assets::mount(b->prefix_, b->dir_);
    // Moved only now, because the unpacking loop above still reads from files.
    b->files_ = std::move(files);
    b->loaded_ = true;
    return b;
}

AssetBundle::~AssetBundle() {
    // Once a template has been handed out, its mounted files must outlive the bundle object, so
    // the mount and folder stay and the cache record deletes the folder at the end.
    if (kept_ || dir_.empty()) return;
    Assets::unmount(prefix_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::vector<std::string> AssetBundle::entries() const {
    std::vector<std::string> out;
    for (auto& [k, _] : files_) out.push_back(k);
    return out;
}

// Frees the bytes in memory and makes loadTemplate refuse from now on. The mount and the folder on
// disk stay until the destructor.
void AssetBundle::unload() {
    files_.clear();
    loaded_ = false;
}

// Checks one path found in a template and the file behind it. On success `out` is the mounted
// path, such as "@bundles/3/art/a.png"; on failure `out` is untouched and `why` names the template
// in `from` or the faulty file.
bool AssetBundle::checkReference(const std::string& ref, BundleRules::Reference::Kind kind,
                                 const std::string& from, std::string& out, std::string& why) {
    std::string clean;
    if (ref.find(':') != std::string::npos || ref.find('\\') != std::string::npos || ref.empty() ||
        ref[0] == '/') {
        why = "'" + from + "' refers to '" + ref + "', outside the bundle";
        return false;
    }
    // The reason from cleanPath is dropped in favour of one that names the referring template.
    std::string ignored;
    if (!cleanPath(ref, clean, ignored) || !files_.count(clean)) {
        why = "'" + from + "' refers to '" + ref + "', which is not in the bundle";
        return false;
    }
    if (kind == BundleRules::Reference::Kind::Model) {
        if (!isModelName(clean)) {
            why = "'" + from + "' refers to '" + clean + "' as a model, which it is not";
            return false;
        }
        if (!checkModel(clean, why)) return false;
    } else {
        if (!checkImage(clean, from, why)) return false;
    }
    out = prefix_ + "/" + clean;
    return true;
}

bool AssetBundle::checkImage(const std::string& entry, const std::string& from, std::string& why) {
    // An image already accepted returns here, so using it in many places adds its pixels to the
    // total once.
    if (images_.count(entry)) return true;
    int w = 0, h = 0;
    if (!isTextureName(entry) || !imageHeaderSize(files_[entry], w, h)) {
        why = "'" + from + "' refers to '" + entry + "' as a texture, which is not an image";
        return false;
    }
    if (w > limits_.maxImageSide || h > limits_.maxImageSide) {
        why = "'" + entry + "' is " + std::to_string(w) + " x " + std::to_string(h) + ", over the cap of " +
              std::to_string(limits_.maxImageSide) + " x " + std::to_string(limits_.maxImageSide);
        return false;
    }
    const unsigned long long pixels = static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h);
    // Compares with the room left instead of adding first, so the sum cannot overflow. The min
    // keeps the unsigned subtraction from wrapping below zero. With a cap of 100 and 70 used, 30
    // more pixels pass and 31 fail.
    if (pixels > limits_.maxPixels - std::min(pixels_, limits_.maxPixels)) {
        why = "the bundle's textures are over the cap of " + std::to_string(limits_.maxPixels) +
              " pixels together (at '" + entry + "')";
        return false;
    }
    pixels_ += pixels;
    images_.insert(entry);
    return true;
}

// Accepts a .gltf text or a .glb container whose JSON parses, has an "asset" field and names
// buffers and images inside the bundle.
bool AssetBundle::checkModel(const std::string& entry, std::string& why) {
    if (checked_.count(entry)) return true;
    const std::string& d = files_[entry];
    std::string jsonText;
    if (endsWith(lower(entry), ".glb")) {
        // Header (magic, version 2, length), then the JSON chunk.
        auto u32 = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<unsigned char>(d[at])) |
                   static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8 |
                   static_cast<uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16 |
                   static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
        };
        // The size test must come first, as the reads after it rely on 20 bytes: a 12-byte header,
        // then the chunk's length at 12 and type at 16. The type must be JSON. Adding 20ull widens
        // the sum, so a huge chunk length cannot wrap round and pass.
        if (d.size() < 20 || d.compare(0, 4, "glTF") != 0 || u32(4) != 2 || u32(8) > d.size() ||
            u32(16) != 0x4E4F534Au || 20ull + u32(12) > d.size()) {
            why = "'" + entry + "' is not a model";
            return false;
        }
        jsonText = d.substr(20, u32(12));
    } else {
        jsonText = d;
    }
    Json g;
    JsonTextError je;
    if (!parseJsonText(jsonText, g, je)) {
        why = "'" + entry + "' is not a model";
        return false;
    }
    if (!g.is_object() || !g.contains("asset")) {
        why = "'" + entry + "' is not a model";
        return false;
    }
    // A model's buffers and images are read relative to its own folder; they must stay in the bundle.
    const std::string folder =
        entry.find('/') == std::string::npos ? "" : entry.substr(0, entry.rfind('/') + 1);
    for (const char* list : {"buffers", "images"}) {
        if (!g.contains(list)) continue;
        if (!g[list].is_array()) {
            why = "'" + entry + "' is not a model";
            return false;
        }
        for (auto& item : g[list]) {
            if (!item.is_object() || !item.contains("uri")) continue;
            if (!item["uri"].is_string()) {
                why = "'" + entry + "' is not a model";
                return false;
            }
            const std::string uri = item["uri"].get<std::string>();
            // A data: uri carries its content inside the model, so there is no file to look for.
            if (uri.rfind("data:", 0) == 0) continue;
            std::string clean, ignored;
            // A percent sign is refused because an escape could decode to a different path from
            // the one checked here.
            if (uri.find_first_of(":%\\") != std::string::npos || uri.empty() || uri[0] == '/' ||
                !cleanPath(folder + uri, clean, ignored) || !files_.count(clean)) {
                why = "'" + entry + "' refers to '" + uri + "', outside the bundle";
                return false;
            }
        }
    }
    // Models and templates share this set without clashing, since the extension each must have
    // keeps their names apart.
    checked_.insert(entry);
    return true;
}

// Validates one template and everything it refers to, then saves a rewritten copy to disk.
// `visiting` holds the chain of templates now being checked, outermost first.
bool AssetBundle::checkTemplate(const std::string& entry, std::vector<std::string>& visiting,
                                std::string& why) {
    if (checked_.count(entry)) return true;
    // Only the current chain counts as a cycle: A inside B inside A is refused, while B used twice
    // side by side in A is fine.
    if (std::find(visiting.begin(), visiting.end(), entry) != visiting.end()) {
        why = "template '" + entry + "' contains itself";
        return false;
    }
    if (!isTemplateName(entry)) {
        why = "'" + entry + "' is not a template";
        return false;
    }
    Json doc;
    JsonTextError je;
    if (!parseJsonText(files_[entry], doc, je)) {
        why = "'" + entry + "' is not a template (not JSON): " + je.jsonPath + ": " + je.reason;
        return false;
    }
    if (!doc.is_object()) {
        why = "'" + entry + "' is not a template";
        return false;
    }
    visiting.push_back(entry);
    // Shared by every component of this template; the first error recorded ends the check.
    std::vector<LoadError> errors;
    LoadContext ctx(name_ + "/" + entry, errors);
    // Counts this template's own nodes and those of the templates nested in it, so small files
    // cannot multiply into a huge scene.
    size_t objects = 0;
    // A std::function because the lambda calls itself for children. `at` is the JSON path for
    // messages, such as "$.children[0]".
    std::function<bool(Json&, const std::string&)> node = [&](Json& n, const std::string& at) -> bool {
        if (!n.is_object()) {
            why = "'" + entry + "' at " + at + ": an object is a JSON object";
            return false;
        }
        if (++objects > limits_.maxObjectsPerTemplate) {
            why = "'" + entry + "' makes more than " + std::to_string(limits_.maxObjectsPerTemplate) +
                  " objects";
            return false;
        }
        for (auto it = n.begin(); it != n.end(); ++it) {
            if (std::find(kBundleNodeKeys.begin(), kBundleNodeKeys.end(), it.key()) ==
                kBundleNodeKeys.end()) {
                why = "'" + entry + "' at " + at + ": '" + it.key() + "' is not allowed in a bundle";
                return false;
            }
        }
        if (n.contains("template")) {
            if (!n["template"].is_string()) {
                why = "'" + entry + "' at " + at + ".template: a template is named by its path";
                return false;
            }
            std::string inner, ignored;
            const std::string ref = n["template"].get<std::string>();
            if (!cleanPath(ref, inner, ignored) || !files_.count(inner) || !isTemplateName(inner)) {
                why = "'" + entry + "' refers to template '" + ref + "', which is not in the bundle";
                return false;
            }
            if (!checkTemplate(inner, visiting, why)) return false;
            // The nested check has filled objects_ by now. A root with two children that each use
            // a template of 10 objects counts 3 + 20 = 23.
            objects += objects_[inner];
            if (objects > limits_.maxObjectsPerTemplate) {
                why = "'" + entry + "' makes more than " + std::to_string(limits_.maxObjectsPerTemplate) +
                      " objects";
                return false;
            }
            // Changes the parsed copy, not files_, so the saved document points into this bundle's
            // mount.
            n["template"] = prefix_ + "/" + inner;
        }
        if (n.contains("components")) {
            Json& comps = n["components"];
            if (!comps.is_array()) {
                why = "'" + entry + "' at " + at + ".components: components are a list";
                return false;
            }
            for (size_t i = 0; i < comps.size(); ++i) {
                Json& c = comps[i];
                const std::string cat = at + ".components[" + std::to_string(i) + "]";
                const std::string type = c.is_object() && c.contains("type") && c["type"].is_string()
                                             ? c["type"].get<std::string>()
                                             : std::string();
                // A missing or non-text type became an empty string above and is refused here too
                // unless the rules list it.
                auto rule = rules_.components.find(type);
                if (rule == rules_.components.end()) {
                    why = "'" + entry + "' at " + cat + ": a " +
                          (type.empty() ? "component without a type" : type) +
                          " is not allowed in a bundle (looks only)";
                    return false;
                }
                for (const BundleRules::Reference& ref : rule->second) {
                    Json* v = fieldAt(c, ref.field);
                    // An absent or null reference is allowed; there is nothing to resolve.
                    if (!v || v->is_null()) continue;
                    // A reference may be a plain string or an object with a "path" field; either
                    // way the string itself is what gets replaced.
                    Json* path = v->is_object() && v->contains("path") ? &(*v)["path"] : v;
                    if (!path->is_string()) continue;  // the field check below names the mistake
                    std::string resolved;
                    if (path->get<std::string>().empty()) continue;
                    if (!checkReference(path->get<std::string>(), ref.kind, entry, resolved, why))
                        return false;
                    *path = resolved;
                }
                if (auto caps = rules_.caps.find(type); caps != rules_.caps.end()) {
                    for (const BundleRules::Cap& cap : caps->second) {
                        Json* v = fieldAt(c, cap.field);
                        if (!v || !v->is_number()) continue;  // the field check below names the mistake
                        const double value = v->get<double>();
                        // Written as a negated comparison so that NaN, for which every comparison
                        // is false, is refused as well.
                        if (!(value <= cap.max)) {
                            why = "'" + entry + "' at " + cat + "." + cap.field + ": " + dumpJson(*v) +
                                  " is over the bundle cap of " + dumpJson(Json(cap.max));
                            return false;
                        }
                    }
                }
                // Every field read as the game would read it, without building anything.
                const TypeInfo* info = TypeRegistry::instance().find(type);
                if (!info || !info->createComponent) {
                    why = "'" + entry + "' at " + cat + ": unknown component type '" + type + "'";
                    return false;
                }
                // A throwaway component that exists only to receive the fields, so a wrong type or
                // value shows up as an error here. It runs after the rewriting, so it reads the
                // resolved paths.
                auto scratch = info->createComponent();
                readRecord(scratch.get(), *info, c, ctx, {"type", "enabled"});
                if (!errors.empty()) {
                    why = "'" + entry + "' at " + cat + ": " + errors.front().reason;
                    return false;
                }
            }
        }
        if (n.contains("children")) {
            Json& kids = n["children"];
            if (!kids.is_array()) {
                why = "'" + entry + "' at " + at + ".children: children are a list";
                return false;
            }
            for (size_t i = 0; i < kids.size(); ++i)
                if (!node(kids[i], at + ".children[" + std::to_string(i) + "]")) return false;
        }
        return true;
    };
    const bool ok = node(doc, "$");
    // The walk's failures come back as false through this point, so the chain is popped on success
    // and failure alike.
    visiting.pop_back();
    if (!ok) return false;
    // Overwrites the unpacked original with the rewritten document. This must happen before the
    // template is loaded through the mount, or the loader would meet the bundle's own relative
    // paths.
    if (!writeFile(dir_ / entry, dumpJson(doc))) {
        why = "cannot unpack '" + entry + "'";
        return false;
    }
    // Recorded only after the save, so an entry marked as checked has its rewritten copy on disk
    // and its object count ready.
    checked_.insert(entry);
    objects_[entry] = objects;
    return true;
}

// Hands out a template by the name the manifest gives it. The full check runs on the first
// request, and later requests find the entry in checked_.
Template AssetBundle::loadTemplate(const std::string& assetName, std::string& why) {
    if (!loaded_) {
        why = "the bundle was unloaded";
        return {};
    }
    // Being in the archive is not enough: a file the manifest leaves out can be used by other
    // templates but not asked for directly.
    if (std::find(assetNames_.begin(), assetNames_.end(), assetName) == assetNames_.end()) {
        why = "no asset '" + assetName + "' in the bundle";
        return {};
    }
    std::vector<std::string> visiting;
    if (!checkTemplate(assetName, visiting, why)) return {};
    // The rut:: qualifier picks the free function; the bare name would find this method.
    Template t = rut::loadTemplate(prefix_ + "/" + assetName);
    if (!t) {
        why = "'" + assetName + "' does not load as a template";
        return {};
    }
    // Set only on success, so a bundle that never gave out a template still removes its files when
    // destroyed.
    kept_ = true;
    return t;
}

}  // namespace rut
