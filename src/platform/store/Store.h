#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rut {

// The persistent key/value store: every key holds one 32-bit integer, 32-bit float or string.
// Reads come from an in-memory copy; writes change the copy at once and reach the database in one
// transaction per commit() (the frame loop commits at the end of every frame and at quit).
class Store {
public:
    using Value = std::variant<int32_t, float, std::string>;
    struct Entry {
        std::string key;
        Value value;
    };

    // Opens or creates the database file. A damaged file is moved aside (a clear log line names
    // both paths) and a fresh store is created in its place; a row that cannot be read is skipped
    // with a log line. A file the environment keeps from opening or writing (permissions, a
    // directory in the way) is left as it is: the run keeps what it could read, in memory.
    static std::unique_ptr<Store> open(const std::string& path);
    // A store that lives only in memory (tests, tools).
    static std::unique_ptr<Store> openInMemory();

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A key of another kind reads as the default, as a never-written key does.
    int32_t getInt(const std::string& key, int32_t def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    std::string getString(const std::string& key, const std::string& def = "") const;
    bool hasKey(const std::string& key) const;
    std::optional<Value> get(const std::string& key) const;

    void setInt(const std::string& key, int32_t v);
    void setFloat(const std::string& key, float v);
    void setString(const std::string& key, const std::string& v);

    // Writes every change since the last commit in one transaction. Returns false (and logs) on
    // failure; the changes stay pending for the next commit.
    bool commit();
    bool hasPending() const;

    // Every key and value, sorted by key.
    std::vector<Entry> entries() const;
    // The database file; empty for a store in memory.
    const std::string& path() const;
    // True for openInMemory() and for a file store that could not be opened (nothing reaches disk).
    bool inMemory() const;

private:
    struct Impl;
    explicit Store(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The store the running game uses; the engine binds it. Reads without a bound store return the
// default, writes without one are dropped with a warning.
class Prefs {
public:
    static void bind(Store* store);
    static Store* bound();

    static int32_t getInt(const std::string& key, int32_t def = 0);
    static float getFloat(const std::string& key, float def = 0.0f);
    static std::string getString(const std::string& key, const std::string& def = "");
    static bool hasKey(const std::string& key);
    static void setInt(const std::string& key, int32_t v);
    static void setFloat(const std::string& key, float v);
    static void setString(const std::string& key, const std::string& v);
    // Asks for the pending writes to be committed now rather than at the frame's end.
    static void save();
};

}  // namespace rut
