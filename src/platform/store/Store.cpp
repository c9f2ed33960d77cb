#include "platform/store/Store.h"

#include "platform/core/Log.h"
#include "platform/store/StoreDisk.h"

#include <sqlite3.h>

#include <filesystem>
#include <limits>
#include <map>
#include <string_view>
#include <system_error>
#include "platform/core/Compat.h"

namespace rut {
namespace {

namespace fs = std::filesystem;

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStmt {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbPtr = std::unique_ptr<sqlite3, CloseDb>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

// Kind numbers are part of the file format; never renumber them.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;
constexpr int kKindString = 2;

// A float keeps its bit pattern in ivalue, which is what is read back: a REAL column turns -0.0 into
// 0 and NaN into NULL. fvalue carries the same number for anyone looking at the file with a tool.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ivalue INTEGER, fvalue REAL, "
    "svalue TEXT) WITHOUT ROWID";
constexpr int kSchemaVersion = 1;

struct Column {
    const char* name;
    const char* type;
};
constexpr Column kColumns[] = {
    {"key", "TEXT"}, {"kind", "INTEGER"}, {"ivalue", "INTEGER"}, {"fvalue", "REAL"}, {"svalue", "TEXT"}};

constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5)";
constexpr const char* kSelectAll = "SELECT key, kind, ivalue, fvalue, svalue FROM prefs";

// Another instance or a tool may hold the lock for a moment; waiting briefly beats failing the
// frame's commit, and a longer wait would show as a hitch.
constexpr int kBusyTimeoutMs = 100;

bool sameValue(const Store::Value& a, const Store::Value& b) {
    if (a.index() != b.index()) return false;
    // Bitwise for floats: -0.0 must replace 0.0, and a NaN must not look changed on every write.
    if (const float* fa = std::get_if<float>(&a))
        return rut::bitCast<uint32_t>(*fa) == rut::bitCast<uint32_t>(std::get<float>(b));
    return a == b;
}

// The file's contents cannot be used (rather than the disk or the directory failing us). A file
// that cannot be opened at all (no permission, a directory where its log belongs) says nothing
// about its contents: moving it aside would reset a healthy store.
bool meansBrokenFile(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return true;
        default:
            return false;
    }
}

struct OpenError {
    bool brokenFile = false;
    std::string reason;
};

struct Connection {
    DbPtr db;
    StmtPtr begin;
    StmtPtr upsert;
    StmtPtr commit;
};

using Values = std::map<std::string, Store::Value>;

std::string changes(size_t n) { return std::to_string(n) + (n == 1 ? " change" : " changes"); }

std::string errorText(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (code " + std::to_string(rc) + ")";
}

StmtPtr prepare(sqlite3* db, const char* sql, int& rc, unsigned flags = 0) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
    return StmtPtr(raw);
}

// Runs a statement that returns at most one row; `out` gets that row's first column as text.
int querySingle(sqlite3* db, const char* sql, std::string* out) {
    int rc = SQLITE_OK;
    const StmtPtr stmt = prepare(db, sql, rc);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        if (out) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
            *out = text ? text : "";
        }
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Sets `create` when the file holds no tables yet.
std::optional<OpenError> checkSchema(sqlite3* db, bool& create) {
    int rc = SQLITE_OK;
    const StmtPtr info = prepare(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", rc);
    if (rc != SQLITE_OK) return OpenError{meansBrokenFile(rc), errorText(db, rc)};
    size_t n = 0;
    bool matches = true;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
        const bool isKey = sqlite3_column_int(info.get(), 2) != 0;
        if (n >= std::size(kColumns) || !name || !type || std::string_view(name) != kColumns[n].name ||
            std::string_view(type) != kColumns[n].type || isKey != (n == 0)) {
            matches = false;
        }
        ++n;
    }
    if (rc != SQLITE_DONE) return OpenError{meansBrokenFile(rc), errorText(db, rc)};
    if (n > 0) {
        if (!matches || n != std::size(kColumns))
            return OpenError{true, "the prefs table has unexpected columns"};
        return std::nullopt;
    }

    std::string tables;
    rc = querySingle(db, "SELECT count(*) FROM sqlite_schema", &tables);
    if (rc != SQLITE_OK) return OpenError{meansBrokenFile(rc), errorText(db, rc)};
    // Someone else's database: writing our table into it would be worse than starting afresh.
    if (tables != "0") return OpenError{true, "the database holds other tables but no prefs table"};
    create = true;
    return std::nullopt;
}

int createTable(sqlite3* db) {
    const std::string sql =
        std::string(kCreateTable) + "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

std::optional<Store::Value> decodeRow(sqlite3_stmt* row) {
    switch (sqlite3_column_int(row, 1)) {
        case kKindInt: {
            if (sqlite3_column_type(row, 2) != SQLITE_INTEGER) return std::nullopt;
            const sqlite3_int64 v = sqlite3_column_int64(row, 2);
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                return std::nullopt;
            }
            return Store::Value(static_cast<int32_t>(v));
        }
        case kKindFloat: {
            if (sqlite3_column_type(row, 2) != SQLITE_INTEGER) return std::nullopt;
            const sqlite3_int64 bits = sqlite3_column_int64(row, 2);
            if (bits < 0 || bits > std::numeric_limits<uint32_t>::max()) return std::nullopt;
            return Store::Value(rut::bitCast<float>(static_cast<uint32_t>(bits)));
        }
        case kKindString: {
            if (sqlite3_column_type(row, 4) != SQLITE_TEXT) return std::nullopt;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 4));
            return Store::Value(std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, 4))));
        }
        default:
            return std::nullopt;
    }
}

std::optional<OpenError> loadAll(sqlite3* db, Values& values) {
    int rc = SQLITE_OK;
    const StmtPtr select = prepare(db, kSelectAll, rc);
    if (rc != SQLITE_OK) return OpenError{meansBrokenFile(rc), errorText(db, rc)};
    // One bad row (a tool's edit, a value out of range) costs that key only, not the whole store.
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        if (!key) {
            Log::error("store: a row without a key cannot be read; skipped");
            continue;
        }
        std::string keyText(key, static_cast<size_t>(sqlite3_column_bytes(select.get(), 0)));
        auto value = decodeRow(select.get());
        if (!value) {
            Log::error("store: the value of key \"" + keyText + "\" cannot be read; the key is skipped");
            continue;
        }
        values.emplace(std::move(keyText), std::move(*value));
    }
    if (rc != SQLITE_DONE) return OpenError{meansBrokenFile(rc), errorText(db, rc)};
    return std::nullopt;
}

std::optional<OpenError> openFile(const std::string& path, Connection& conn, Values& values) {
    std::error_code ec;
    const bool existed = fs::exists(fs::symlink_status(path, ec));
    const auto fail = [&](int rc) {
        return OpenError{existed && meansBrokenFile(rc), errorText(conn.db.get(), rc)};
    };

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    conn.db.reset(raw);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3* const db = conn.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Open is lazy: this is the first read of the file, and it walks every page, so garbage and
    // truncated files are caught here rather than in some later frame's commit.
    std::string check;
    rc = querySingle(db, "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) return fail(rc);
    if (check != "ok") return OpenError{true, "integrity check failed: " + check};

    // Read everything before anything writes: a file that is moved aside keeps the bytes it had.
    bool create = false;
    if (auto err = checkSchema(db, create)) return err;
    if (!create) {
        if (auto err = loadAll(db, values)) return err;
    }

    // WAL: a commit appends the changed pages to the log instead of journaling and rewriting them,
    // which keeps a commit every frame cheap. synchronous=NORMAL: in WAL mode a commit then skips
    // the fsync; a power cut may drop the last commits, yet never leaves a half-written one, and a
    // crash of the game alone loses nothing that was committed.
    std::string mode;
    rc = querySingle(db, "PRAGMA journal_mode = WAL", &mode);
    if (rc != SQLITE_OK) return fail(rc);
    if (mode != "wal") Log::warning("store: " + path + " stays in journal mode " + mode);
    rc = sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    if (create && (rc = createTable(db)) != SQLITE_OK) return fail(rc);

    conn.begin = prepare(db, "BEGIN IMMEDIATE", rc, SQLITE_PREPARE_PERSISTENT);
    if (rc == SQLITE_OK) conn.upsert = prepare(db, kUpsert, rc, SQLITE_PREPARE_PERSISTENT);
    if (rc == SQLITE_OK) conn.commit = prepare(db, "COMMIT", rc, SQLITE_PREPARE_PERSISTENT);
    if (rc != SQLITE_OK) return fail(rc);
    return std::nullopt;
}

// For a file we may read but not write (its directory or itself read-only): its settings are still
// worth having for the session.
Values readOnly(const std::string& path) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += {'%', kHex[static_cast<unsigned char>(c) >> 4], kHex[c & 0xf]};
        } else {
            uri += c;
        }
    }
    // Without its -shm file, which an unwritable directory cannot hold, a WAL database opens only as
    // immutable; that ignores an uncheckpointed log, so it is the second choice.
    for (const std::string& name : {uri, uri + "?immutable=1"}) {
        Values values;
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        const DbPtr db(raw);
        bool create = false;
        if (rc == SQLITE_OK && !checkSchema(db.get(), create) && !create && !loadAll(db.get(), values)) {
            return values;
        }
    }
    return {};
}

// Moves the file (and the journal or log belonging to it) to the first free <path>.broken-<n>.
// Returns the new path, or nothing with `error` set.
std::optional<std::string> moveAside(const std::string& path, std::string& error) {
    std::error_code ec;
    std::string target;
    for (int n = 1;; ++n) {
        target = path + ".broken-" + std::to_string(n);
        if (!fs::exists(fs::symlink_status(target, ec))) break;
    }
    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    // A stale log beside the fresh file would be replayed into it.
    for (const char* suffix : {"-wal", "-journal"}) {
        if (!fs::exists(fs::symlink_status(path + suffix, ec))) continue;
        fs::rename(path + suffix, target + suffix, ec);
        if (ec) fs::remove(path + suffix, ec);
    }
    fs::remove(path + "-shm", ec);
    return target;
}

}  // namespace

struct Store::Impl {
    struct Slot {
        Value value;
        bool pending = false;
    };
    using Map = std::map<std::string, Slot>;

    std::string path;
    Connection conn;  // no database for a store in memory
    Map slots;
    std::vector<Map::iterator> pending;
    int failedCommits = 0;

    const Value* find(const std::string& key) const {
        const auto it = slots.find(key);
        return it == slots.end() ? nullptr : &it->second.value;
    }

    void set(const std::string& key, Value v) {
        auto [it, inserted] = slots.try_emplace(key);
        // Settings screens write every frame; an unchanged value needs no disk write.
        if (!inserted && sameValue(it->second.value, v)) return;
        it->second.value = std::move(v);
        if (!it->second.pending) {
            it->second.pending = true;
            pending.push_back(it);
        }
    }

    void clearPending() {
        for (const auto& it : pending) it->second.pending = false;
        pending.clear();
    }

    // Empty on success.
    std::string writePending() {
        sqlite3* const db = conn.db.get();
        int moved = 0;
        // An unlinked file takes writes without complaint, and they would vanish at close.
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
            return "the file was deleted or replaced while open";
        }
        std::string error;
        const auto run = [&](sqlite3_stmt* stmt) {
            const int rc = sqlite3_step(stmt);
            if (rc != SQLITE_DONE) error = errorText(db, rc);
            sqlite3_reset(stmt);
            return rc == SQLITE_DONE;
        };
        if (!run(conn.begin.get())) return error;
        sqlite3_stmt* const up = conn.upsert.get();
        bool ok = true;
        for (const auto& it : pending) {
            const std::string& key = it->first;
            const Value& value = it->second.value;
            sqlite3_bind_text64(up, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            sqlite3_bind_int(up, 2, static_cast<int>(value.index()));
            if (const auto* i = std::get_if<int32_t>(&value)) {
                sqlite3_bind_int(up, 3, *i);
                sqlite3_bind_null(up, 4);
                sqlite3_bind_null(up, 5);
            } else if (const auto* f = std::get_if<float>(&value)) {
                sqlite3_bind_int64(up, 3, rut::bitCast<uint32_t>(*f));
                sqlite3_bind_double(up, 4, static_cast<double>(*f));
                sqlite3_bind_null(up, 5);
            } else {
                const auto& s = std::get<std::string>(value);
                sqlite3_bind_null(up, 3);
                sqlite3_bind_null(up, 4);
                sqlite3_bind_text64(up, 5, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
            ok = run(up);
            if (!ok) break;
        }
        if (ok) ok = run(conn.commit.get());
        if (!ok && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return error;
    }
};

static_assert(std::is_same_v<std::variant_alternative_t<kKindInt, Store::Value>, int32_t>);
static_assert(std::is_same_v<std::variant_alternative_t<kKindFloat, Store::Value>, float>);
static_assert(std::is_same_v<std::variant_alternative_t<kKindString, Store::Value>, std::string>);

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Store::~Store() {
    if (!impl_->pending.empty() && impl_->conn.db) {
        Log::warning("store: closing " + impl_->path + " with " + changes(impl_->pending.size()) +
                     " not committed; they are lost");
    }
}

std::unique_ptr<Store> Store::openInMemory() {
    return std::unique_ptr<Store>(new Store(std::make_unique<Impl>()));
}

std::unique_ptr<Store> Store::open(const std::string& path) {
    const std::string inMemory = "; settings live in memory and will not be saved this session";
    if (path.empty()) {
        Log::error("store: no database path given" + inMemory);
        return openInMemory();
    }
    std::error_code ec;
    const fs::path dir = fs::path(path).parent_path();
    if (!dir.empty() && !fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            Log::error("store: cannot create directory " + dir.string() + " for " + path + " (" +
                       ec.message() + ")" + inMemory);
            return openInMemory();
        }
    }

    auto impl = std::make_unique<Impl>();
    Values values;
    auto err = openFile(path, impl->conn, values);
    if (err && err->brokenFile) {
        impl->conn = {};
        values.clear();
        std::string moveError;
        const auto aside = moveAside(path, moveError);
        if (!aside) {
            Log::error("store: " + path + " cannot be read (" + err->reason + ") nor moved aside (" +
                       moveError + ")" + inMemory);
            return openInMemory();
        }
        Log::error("store: " + path + " cannot be read (" + err->reason + "); moved it to " + *aside +
                   " and started a fresh store");
        err = openFile(path, impl->conn, values);
    }
    if (err) {
        impl->conn = {};
        if (fs::exists(path, ec)) values = readOnly(path);
        const std::string kept =
            values.empty() ? ""
                           : "; the " + std::to_string(values.size()) + " settings read from it are kept";
        Log::error("store: cannot open " + path + " (" + err->reason + ")" + kept + inMemory);
    } else {
        impl->path = path;
        Log::diagnostic("store: opened " + path + " with " + std::to_string(values.size()) + " keys");
    }
    for (auto& [key, value] : values)
        impl->slots.emplace_hint(impl->slots.end(), key, Impl::Slot{std::move(value)});
    return std::unique_ptr<Store>(new Store(std::move(impl)));
}

int32_t Store::getInt(const std::string& key, int32_t def) const {
    const Value* v = impl_->find(key);
    const auto* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? *i : def;
}

float Store::getFloat(const std::string& key, float def) const {
    const Value* v = impl_->find(key);
    const auto* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : def;
}

std::string Store::getString(const std::string& key, const std::string& def) const {
    const Value* v = impl_->find(key);
    const auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : def;
}

bool Store::hasKey(const std::string& key) const { return impl_->find(key) != nullptr; }

std::optional<Store::Value> Store::get(const std::string& key) const {
    const Value* v = impl_->find(key);
    return v ? std::optional<Value>(*v) : std::nullopt;
}

void Store::setInt(const std::string& key, int32_t v) { impl_->set(key, v); }
void Store::setFloat(const std::string& key, float v) { impl_->set(key, v); }
void Store::setString(const std::string& key, const std::string& v) { impl_->set(key, v); }

bool Store::commit() {
    Impl& d = *impl_;
    if (d.pending.empty()) return true;
    if (!d.conn.db) {
        d.clearPending();
        return true;
    }
    const std::string error = d.writePending();
    if (!error.empty()) {
        ++d.failedCommits;
        const std::string what = "store: cannot write " + changes(d.pending.size()) + " to " + d.path + " (" +
                                 error + "); they stay pending";
        // The frame loop retries every frame: one error line, then a reminder as the count doubles.
        if (d.failedCommits == 1) {
            Log::error(what);
        } else if (std::has_single_bit(static_cast<unsigned>(d.failedCommits))) {
            Log::diagnostic(what + ", " + std::to_string(d.failedCommits) + " failed commits so far");
        }
        return false;
    }
    if (d.failedCommits > 0) {
        Log::diagnostic("store: wrote " + d.path + " again after " + std::to_string(d.failedCommits) +
                        " failed commits");
        d.failedCommits = 0;
    }
    d.clearPending();
    StoreDisk::committed(d.path);
    return true;
}

bool Store::hasPending() const { return !impl_->pending.empty(); }

std::vector<Store::Entry> Store::entries() const {
    std::vector<Entry> out;
    out.reserve(impl_->slots.size());
    for (const auto& [key, slot] : impl_->slots) out.push_back({key, slot.value});
    return out;
}

const std::string& Store::path() const { return impl_->path; }

bool Store::inMemory() const { return !impl_->conn.db; }

namespace {
Store* g_bound = nullptr;

void dropped(const char* what, const std::string& key) {
    Log::warning(std::string("Prefs::") + what + "(\"" + key +
                 "\"): no store is bound; the write is dropped");
}
}  // namespace

void Prefs::bind(Store* store) { g_bound = store; }
Store* Prefs::bound() { return g_bound; }

int32_t Prefs::getInt(const std::string& key, int32_t def) {
    return g_bound ? g_bound->getInt(key, def) : def;
}
float Prefs::getFloat(const std::string& key, float def) {
    return g_bound ? g_bound->getFloat(key, def) : def;
}
std::string Prefs::getString(const std::string& key, const std::string& def) {
    return g_bound ? g_bound->getString(key, def) : def;
}
bool Prefs::hasKey(const std::string& key) { return g_bound && g_bound->hasKey(key); }

void Prefs::setInt(const std::string& key, int32_t v) {
    if (g_bound) {
        g_bound->setInt(key, v);
    } else {
        dropped("setInt", key);
    }
}
void Prefs::setFloat(const std::string& key, float v) {
    if (g_bound) {
        g_bound->setFloat(key, v);
    } else {
        dropped("setFloat", key);
    }
}
void Prefs::setString(const std::string& key, const std::string& v) {
    if (g_bound) {
        g_bound->setString(key, v);
    } else {
        dropped("setString", key);
    }
}
void Prefs::save() {
    if (g_bound) g_bound->commit();
}

}  // namespace rut
