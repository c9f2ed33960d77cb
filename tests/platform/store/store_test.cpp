/*
 * Exercises the key-value store against real SQLite files in a directory of each test's own.
 * Values are written, committed and read back through a reopened store, while a separate
 * connection shows what the file holds. Parameterized suites then damage the file, obstruct it or
 * make writes fail: a damaged file is moved aside, an obstructed one stays while the run goes on
 * in memory, and a failed commit keeps its changes pending. Log lines counted from a remembered
 * position show how often trouble is reported. The last test covers the static Prefs calls that go
 * to a bound store.
 */
#include "platform/store/Store.h"

#include "platform/core/Log.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>

namespace rut {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Gives each test an empty directory and a starting position in the log. Parameterized suites
// derive from it as well, so its members are shared by plain and parameterized tests.
class StoreTest : public ::testing::Test {
protected:
    // The directory name joins process id, suite and test name, so that tests running in parallel
    // processes do not meet in one directory. Leftovers of an earlier process with the same id are
    // removed first.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterized tests have slashes in their names, as in "store/BrokenFile"; left in, they
        // would turn the single directory name into a nested path.
        for (char& c : name) {
            if (c == '/') c = '-';
        }
        dir_ = fs::temp_directory_path() / ("rut-store-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The log goes on across tests in one process, so logged() must count from here and not
        // from the beginning.
        logStart_ = Log::lastSeq();
    }
    void TearDown() override {
        // The error code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string dbPath() const { return (dir_ / "prefs.db").string(); }

    // Returns the texts of one level logged since logStart_. A test that sets logStart_ anew
    // thereby drops the earlier lines from its counts.
    std::vector<std::string> logged(LogLevel level) const {
        std::vector<std::string> out;
        for (const auto& line : Log::since(logStart_)) {
            if (line.level == level) out.push_back(line.text);
        }
        return out;
    }

    fs::path dir_;
    uint64_t logStart_ = 0;
};

// Suites carry the module's name so that `ctest -R store` selects all of them.
using store = StoreTest;

bool sameValue(const Store::Value& a, const Store::Value& b) {
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a))
        return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

// The variant holds one kind at a time, so exactly one of the three setters runs.
void write(Store& s, const std::string& key, const Store::Value& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) s.setInt(key, *i);
    if (const auto* f = std::get_if<float>(&v)) s.setFloat(key, *f);
    if (const auto* str = std::get_if<std::string>(&v)) s.setString(key, *str);
}

// Floats are shown as bits, since two NaNs with different payloads would print alike as numbers.
std::string describe(const Store::Value& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) return "int " + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v))
        return "float bits " + std::to_string(std::bit_cast<uint32_t>(*f));
    return "string \"" + std::get<std::string>(v) + "\"";
}

// Reads in binary mode, so the bytes can be compared exactly. A file that cannot be opened gives
// an empty string, which callers take as nothing to compare.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the function returns.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

struct CloseDb {
    // sqlite3_close_v2 accepts null, and it puts off the closing while a statement of the
    // connection is still open.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStmt {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

// A connection of the test's own, as another process would have.
std::unique_ptr<sqlite3, CloseDb> connect(const fs::path& p, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(p.c_str(), &raw, flags, nullptr);
    // SQLite usually hands back a handle even when opening fails, and that handle has to be closed
    // too. It is therefore owned before the result code is checked.
    std::unique_ptr<sqlite3, CloseDb> db(raw);
    EXPECT_EQ(rc, SQLITE_OK) << p;
    return db;
}

// Creates the file when it is missing, which lets the broken-file cases build a database with a
// foreign schema from nothing.
void execSql(const fs::path& p, const char* sql) {
    const auto db = connect(p, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_EQ(sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db.get());
}

// key -> "kind:ivalue:svalue" as the file holds it.
std::map<std::string, std::string> rowsInFile(const std::string& path) {
    // Opened read-only, so looking at the file cannot create or change it.
    const auto db = connect(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* raw = nullptr;
    // In SQL, joining text with NULL gives NULL. Without ifnull a row whose ivalue or svalue is
    // unset would lose its whole description.
    EXPECT_EQ(
        sqlite3_prepare_v2(
            db.get(), "SELECT key, kind || ':' || ifnull(ivalue, '') || ':' || ifnull(svalue, '') FROM prefs",
            -1, &raw, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db.get());
    // Declared after the connection and so destroyed before it: the statement is finalized first,
    // then the database closed.
    const std::unique_ptr<sqlite3_stmt, FinalizeStmt> stmt(raw);
    std::map<std::string, std::string> rows;
    // The statement is null when preparing failed; the loop is then skipped and the failed
    // expectation above tells why.
    while (stmt && sqlite3_step(stmt.get()) == SQLITE_ROW) {
        // SQLite's column pointers last only until the next step, so both texts are copied into
        // strings here.
        rows[reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
    }
    return rows;
}

TEST_F(store, ValuesSurviveReopenExactly) {
    // These values are easily lost on the way through a file: a negative zero, the smallest
    // denormal, a quiet NaN with payload 0x1234, a signalling NaN with the sign set, text with a
    // zero byte inside. The s suffix matters for that last one, since a plain literal would end
    // after "a".
    const std::vector<std::pair<std::string, Store::Value>> cases = {
        {"int.zero", int32_t{0}},
        {"int.min", std::numeric_limits<int32_t>::min()},
        {"int.max", std::numeric_limits<int32_t>::max()},
        {"float.tenth", 0.1f},
        {"float.third", 1.0f / 3.0f},
        {"float.negzero", -0.0f},
        {"float.denorm", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.inf", -std::numeric_limits<float>::infinity()},
        {"float.nan", std::bit_cast<float>(0x7fc01234u)},
        {"float.snan", std::bit_cast<float>(0xffa00001u)},
        {"string.empty", ""s},
        {"string.quotes", "it's \"quoted\" `twice`"s},
        {"string.unicode", "Schlamm über 轍 🚚"s},
        {"string.nul", "a\0b"s},
        {"string.long", std::string(100000, 'x')},
        {"ключ 🔑", int32_t{7}},
        {"", "empty key"s},
    };
    {
        // The inner scope closes the first store, so the values checked below come from the file
        // and not from its memory.
        const auto store = Store::open(dbPath());
        ASSERT_FALSE(store->inMemory());
        for (const auto& [key, value] : cases) write(*store, key, value);
        ASSERT_TRUE(store->commit());
    }
    const auto store = Store::open(dbPath());
    for (const auto& [key, value] : cases) {
        const auto got = store->get(key);
        ASSERT_TRUE(got) << key;
        EXPECT_TRUE(sameValue(*got, value)) << key << ": " << describe(*got) << " vs " << describe(value);
    }
    const auto entries = store->entries();
    // The equal count shows that no case overwrote another and that the empty key is listed like
    // the rest.
    ASSERT_EQ(entries.size(), cases.size());
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return a.key < b.key; }));
    EXPECT_TRUE(logged(LogLevel::Error).empty());
}

TEST_F(store, WrongKindOrMissingKeyReadsDefaultAndLastWriteSetsKind) {
    const std::vector<Store::Value> kinds = {int32_t{7}, 2.5f, "text"s};
    // Asks for the key as each of the three kinds. The getter of the stored kind must return the
    // value and the other two their defaults, with no conversion: an int 7 read as float gives
    // -9.5, not 7.0.
    const auto expectReads = [](const Store& s, const std::string& key, const Store::Value& v) {
        EXPECT_EQ(s.getInt(key, -99), std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : -99) << key;
        EXPECT_EQ(s.getFloat(key, -9.5f), std::holds_alternative<float>(v) ? std::get<float>(v) : -9.5f)
            << key;
        EXPECT_EQ(s.getString(key, "def"),
                  std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "def")
            << key;
        EXPECT_TRUE(s.hasKey(key));
    };
    {
        const auto store = Store::open(dbPath());
        // Runs through the 9 ordered pairs of kinds. Key "k01", for example, is written as int 7
        // and then as float 2.5, and must afterwards read as a float.
        for (size_t a = 0; a < kinds.size(); ++a) {
            for (size_t b = 0; b < kinds.size(); ++b) {
                const std::string key = "k" + std::to_string(a) + std::to_string(b);
                write(*store, key, kinds[a]);
                write(*store, key, kinds[b]);
                expectReads(*store, key, kinds[b]);
            }
        }
        EXPECT_EQ(store->getInt("missing", -99), -99);
        EXPECT_EQ(store->getFloat("missing", -9.5f), -9.5f);
        EXPECT_EQ(store->getString("missing", "def"), "def");
        EXPECT_FALSE(store->hasKey("missing"));
        EXPECT_FALSE(store->get("missing"));
        ASSERT_TRUE(store->commit());
    }
    const auto store = Store::open(dbPath());
    // One entry for each pair: a change of kind replaces the row instead of adding a second one
    // under the same key.
    EXPECT_EQ(store->entries().size(), kinds.size() * kinds.size());
    for (size_t a = 0; a < kinds.size(); ++a) {
        for (size_t b = 0; b < kinds.size(); ++b)
            expectReads(*store, "k" + std::to_string(a) + std::to_string(b), kinds[b]);
    }
}

TEST_F(store, WritesReachTheFileOnlyOnCommitAndAllTogether) {
    const auto store = Store::open(dbPath());
    EXPECT_FALSE(store->hasPending());
    for (int i = 0; i < 10; ++i) store->setInt("key" + std::to_string(i), i * 11);
    store->setString("name", "Ruth");
    EXPECT_TRUE(store->hasPending());
    EXPECT_EQ(store->getInt("key3"), 33);
    // The test's own connection sees an empty table, while the store already answers from its
    // pending changes. The query succeeding at all shows that opening the store has created the
    // table.
    EXPECT_TRUE(rowsInFile(dbPath()).empty());

    ASSERT_TRUE(store->commit());
    EXPECT_FALSE(store->hasPending());
    auto rows = rowsInFile(dbPath());
    EXPECT_EQ(rows.size(), 11u);
    // The row text is kind, ivalue and svalue. Here it is kind 0 with 3 * 11 = 33 and no text; a
    // string has kind 2 and an empty number.
    EXPECT_EQ(rows["key3"], "0:33:");
    EXPECT_EQ(rows["name"], "2::Ruth");

    // The loop above stored 4 * 11 = 44 under this key, so the call changes nothing.
    store->setInt("key4", 44);
    EXPECT_FALSE(store->hasPending()) << "rewriting a value unchanged needs no commit";
    store->setInt("key3", 34);
    EXPECT_EQ(store->getInt("key3"), 34);
    // Until the commit the file still holds the old 33, although the store already returns 34.
    EXPECT_EQ(rowsInFile(dbPath())["key3"], "0:33:");
    ASSERT_TRUE(store->commit());
    EXPECT_EQ(rowsInFile(dbPath())["key3"], "0:34:");
}

TEST_F(store, SqlInKeysAndValuesIsStoredLiterally) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'; DROP TABLE prefs; --", "x'); DELETE FROM prefs; --"},
        {"\"; DROP TABLE prefs; --", "' OR '1'='1"},
        {"?1 :key @key $key", "%s %n \\' \\\""},
    };
    {
        const auto store = Store::open(dbPath());
        for (const auto& [key, value] : cases) store->setString(key, value);
        ASSERT_TRUE(store->commit());
    }
    // Reading the rows shows that the table is still there and that the texts are in it character
    // by character, before the store itself reads them back.
    const auto rows = rowsInFile(dbPath());
    EXPECT_EQ(rows.size(), cases.size());
    const auto store = Store::open(dbPath());
    for (const auto& [key, value] : cases) {
        EXPECT_EQ(store->getString(key), value) << key;
        EXPECT_EQ(rows.at(key), "2::" + value);
    }
}

struct BrokenFileCase {
    const char* name;
    std::function<void(const fs::path& db)> make;
    // The number expected at the end of the ".broken-" name; it is 2 where the first name is
    // already in use.
    int asideNumber = 1;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const BrokenFileCase& c, std::ostream* os) { *os << c.name; }

class BrokenFile : public StoreTest, public ::testing::WithParamInterface<BrokenFileCase> {};

// Opening must give a working store on disk, with the broken file kept unchanged under a new name
// and one error naming both paths. The second half reopens the path to show that the fresh store
// is an ordinary one.
TEST_P(BrokenFile, IsMovedAsideAndAFreshStoreWorks) {
    const fs::path db = dbPath();
    GetParam().make(db);
    const bool isFile = fs::is_regular_file(db);
    // Taken before the store opens, as the path holds a new database afterwards.
    const std::string before = isFile ? readBytes(db) : "";
    const std::string aside = dbPath() + ".broken-" + std::to_string(GetParam().asideNumber);

    {
        const auto store = Store::open(dbPath());
        ASSERT_FALSE(store->inMemory());
        EXPECT_TRUE(store->entries().empty());
        const auto errors = logged(LogLevel::Error);
        // The log is counted from SetUp, so building the broken file must not log an error either.
        ASSERT_EQ(errors.size(), 1u);
        // The space after the path matters: the name of the moved file begins with the same path,
        // so without the space that name alone would satisfy the search.
        EXPECT_NE(errors[0].find(dbPath() + " "), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(aside), std::string::npos) << errors[0];
        ASSERT_TRUE(fs::exists(aside));
        if (isFile) {
            EXPECT_TRUE(readBytes(aside) == before) << "the moved file's bytes changed";
        }
        store->setString("fresh", "yes");
        ASSERT_TRUE(store->commit());
    }
    // Leaves the one expected error behind, so the reopen below must add none.
    logStart_ = Log::lastSeq();
    const auto store = Store::open(dbPath());
    EXPECT_EQ(store->getString("fresh"), "yes");
    EXPECT_TRUE(logged(LogLevel::Error).empty());
}

INSTANTIATE_TEST_SUITE_P(
    store, BrokenFile,
    ::testing::Values(
        BrokenFileCase{"Garbage",
                       [](const fs::path& db) { writeBytes(db, std::string(3000, '#') + "not a database"); }},
        BrokenFileCase{"TruncatedDatabase",
                       [](const fs::path& db) {
                           {
                               // The inner scope closes the store before the file is cut. The 300
                               // values of 200 bytes make some 60000 bytes, so half the file is a
                               // beginning without its remaining pages.
                               const auto store = Store::open(db.string());
                               for (int i = 0; i < 300; ++i)
                                   store->setString("key" + std::to_string(i), std::string(200, 'v'));
                               ASSERT_TRUE(store->commit());
                           }
                           fs::resize_file(db, fs::file_size(db) / 2);
                       }},
        BrokenFileCase{"WrongColumns", [](const fs::path& db) { execSql(db, "CREATE TABLE prefs(k, v)"); }},
        BrokenFileCase{"SomeoneElsesDatabase",
                       [](const fs::path& db) { execSql(db, "CREATE TABLE scores(s)"); }},
        BrokenFileCase{"FirstBrokenNameTaken",
                       [](const fs::path& db) {
                           // Occupies the first name for moved files, so the store has to go on to
                           // number 2 and leave this one alone.
                           writeBytes(db.string() + ".broken-1", "earlier");
                           writeBytes(db, "garbage");
                       },
                       2}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr fs::perms kReadOnlyFile = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
// A directory needs the execute right to be entered. With it files inside can be opened, but
// without the write right none can be created, renamed or removed.
constexpr fs::perms kReadOnlyDir =
    kReadOnlyFile | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

struct UnwritableCase {
    const char* name;
    // Returns the database path to open.
    std::function<std::string(const fs::path& dir)> make;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class UnwritableDirectory : public StoreTest, public ::testing::WithParamInterface<UnwritableCase> {};

// The store must report a single error and then work in memory, commits included. The child's
// expectations would not reach the parent, so it gathers them in one flag and passes the result on
// as its exit status.
TEST_P(UnwritableDirectory, FallsBackToMemory) {
    const std::string path = GetParam().make(dir_);
    // Read in the parent while it still has its rights. It also tells the child what to expect:
    // with an existing file the key "a" must read 1, without one the default 0.
    const std::string before = fs::exists(path) ? readBytes(path) : "";
    // In a child, which as root gives its rights up: root may write into any directory.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                                   setresuid(65534, 65534, 65534) != 0)) {
                // Status 2 sets a failed change of user apart from a failed check, which gives 1.
                // Groups are dropped before the user id, since a process that is no longer root
                // may not change them.
                std::_Exit(2);
            }
            bool ok = false;
            {
                const auto store = Store::open(path);
                const auto errors = logged(LogLevel::Error);
                ok = store->inMemory() && store->path().empty() && errors.size() == 1 &&
                     errors[0].find(path) != std::string::npos;
                store->setFloat("volume", 0.5f);
                ok = ok && store->getFloat("volume") == 0.5f && store->commit() && !store->hasPending();
                // What could be read is kept.
                ok = ok && store->getInt("a") == (before.empty() ? 0 : 1);
            }
            // _Exit: the leak check at exit cannot inspect a process that changed its user.
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::error_code ec;
    // Gives the rights back so that TearDown can empty the directory. One case has no "locked"
    // directory, and the error code absorbs that.
    fs::permissions(dir_ / "locked", fs::perms::owner_all, ec);
    if (!before.empty()) {
        EXPECT_TRUE(readBytes(path) == before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    store, UnwritableDirectory,
    ::testing::Values(UnwritableCase{"ParentIsAFile",
                                     [](const fs::path& dir) {
                                         // The path asks for a directory below a regular file,
                                         // which cannot be created whatever the rights are.
                                         writeBytes(dir / "blocker", "a file where a directory should be");
                                         return (dir / "blocker" / "data" / "prefs.db").string();
                                     }},
                      UnwritableCase{"ReadOnly",
                                     [](const fs::path& dir) {
                                         fs::create_directory(dir / "locked");
                                         fs::permissions(dir / "locked", kReadOnlyDir);
                                         return (dir / "locked" / "prefs.db").string();
                                     }},
                      UnwritableCase{"ReadOnlyWithFile",
                                     [](const fs::path& dir) {
                                         const fs::path db = dir / "locked" / "prefs.db";
                                         {
                                             // The store must be closed before the rights are
                                             // taken away, so that the value is committed and the
                                             // file is at rest.
                                             const auto store = Store::open(db.string());
                                             store->setInt("a", 1);
                                             EXPECT_TRUE(store->commit());
                                         }
                                         fs::permissions(db, kReadOnlyFile);
                                         fs::permissions(dir / "locked", kReadOnlyDir);
                                         return db.string();
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// What the environment does to a healthy store (a directory in the way, no right to read) says
// nothing about its contents: the file stays where it is and the run keeps what it could read.
struct EnvironmentCase {
    const char* name;
    // Prepares the obstacle at the database path; valuesReadable then says whether the key "a" can
    // still be read past it.
    std::function<void(const fs::path& db)> make;
    bool valuesReadable;
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }

class EnvironmentInTheWay : public StoreTest, public ::testing::WithParamInterface<EnvironmentCase> {};

// Leaves a closed database with one committed value, a known content for the cases to obstruct.
void storeWithA(const fs::path& db) {
    const auto store = Store::open(db.string());
    store->setInt("a", 1);
    EXPECT_TRUE(store->commit());
}

// Unlike a broken file, an obstructed one must not be moved: the single error may not say "moved",
// no ".broken-1" may appear, and the bytes stay the same. A commit in memory still succeeds, and
// the value written before it stays readable.
TEST_P(EnvironmentInTheWay, LeavesTheFileAndKeepsChangesInMemory) {
    const fs::path db = dbPath();
    GetParam().make(db);
    // Empty when the path is a directory, or when the file may not be read because the test does
    // not run as root. The comparison at the end is then skipped.
    const std::string before = fs::is_regular_file(db) ? readBytes(db) : "";
    const bool valuesReadable = GetParam().valuesReadable;
    const std::string path = dbPath();
    // In a child, which as root gives its rights up: root may read any file.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                                   setresuid(65534, 65534, 65534) != 0)) {
                std::_Exit(2);
            }
            bool ok = false;
            {
                const auto store = Store::open(path);
                const auto errors = logged(LogLevel::Error);
                ok = store->inMemory() && errors.size() == 1 && errors[0].find(path) != std::string::npos &&
                     errors[0].find("moved") == std::string::npos;
                ok = ok && store->getInt("a") == (valuesReadable ? 1 : 0);
                store->setInt("b", 2);
                ok = ok && store->commit() && store->getInt("b") == 2;
            }
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(path + ".broken-1")) << "a healthy store was moved aside";
    std::error_code ec;
    // The rights were taken away by the case itself; without them the file could not be read back
    // for the comparison below.
    fs::permissions(db, fs::perms::owner_all, ec);
    if (!before.empty()) {
        EXPECT_TRUE(readBytes(db) == before) << "the file changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    store, EnvironmentInTheWay,
    ::testing::Values(EnvironmentCase{"DirectoryInTheWay",
                                      [](const fs::path& db) { fs::create_directory(db); }, false},
                      EnvironmentCase{"DirectoryWhereTheLogBelongs",
                                      [](const fs::path& db) {
                                          storeWithA(db);
                                          // SQLite keeps its write-ahead log in a file of this
                                          // name, so a directory there blocks the log while the
                                          // database file itself stays intact and its value
                                          // readable.
                                          fs::create_directory(db.string() + "-wal");
                                      },
                                      true},
                      EnvironmentCase{"FileWithoutReadPermission",
                                      [](const fs::path& db) {
                                          storeWithA(db);
                                          fs::permissions(db, fs::perms::none);
                                      },
                                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// A row that cannot be read costs its key, with one log line; the rest of the store is kept.
TEST_F(store, AnUnreadableRowIsSkippedAndTheRestKept) {
    // Each statement spoils the row in another way: a kind outside 0 to 2, the number 2^40 that
    // does not fit 32 bits, a blob where text belongs, and a negative number where the bits of a
    // float are stored unsigned.
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"unknownKind", "UPDATE prefs SET kind = 9 WHERE key = 'bad'"},
        {"intOutOfRange", "UPDATE prefs SET ivalue = 1099511627776 WHERE key = 'bad'"},
        {"blobValue", "UPDATE prefs SET kind = 2, ivalue = NULL, svalue = x'00ff' WHERE key = 'bad'"},
        {"floatBitsOutOfRange", "UPDATE prefs SET kind = 1, ivalue = -5 WHERE key = 'bad'"},
    };
    for (const auto& [name, sql] : rows) {
        SCOPED_TRACE(name);
        // Each round starts without a database. In the first there is none to remove, which is not
        // an error.
        fs::remove(dbPath());
        {
            const auto store = Store::open(dbPath());
            store->setInt("bad", 1);
            store->setInt("money", 500);
            store->setString("nickname", "Ana");
            ASSERT_TRUE(store->commit());
        }
        // The row is changed through a separate connection while no store is open, so the next
        // open is the first to meet it.
        execSql(dbPath(), sql);
        // Set anew in each round, so that the count below is one error per spoiled row and does
        // not add up over the rounds.
        logStart_ = Log::lastSeq();
        const auto store = Store::open(dbPath());
        EXPECT_FALSE(store->inMemory());
        EXPECT_FALSE(store->hasKey("bad"));
        EXPECT_EQ(store->getInt("money"), 500);
        EXPECT_EQ(store->getString("nickname"), "Ana");
        const auto errors = logged(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("\"bad\""), std::string::npos) << errors[0];
        // One bad row is not a broken file: the database must stay in place, or the good keys
        // would go with it.
        EXPECT_FALSE(fs::exists(dbPath() + ".broken-1"));
    }
}

struct CommitFailureCase {
    const char* name;
    // Makes writing fail; returns how to undo that, or nothing when it cannot be undone.
    std::function<std::function<void()>(const fs::path& db)> breakWrites;
};

void PrintTo(const CommitFailureCase& c, std::ostream* os) { *os << c.name; }

class CommitFailure : public StoreTest, public ::testing::WithParamInterface<CommitFailureCase> {};

// The first commit proves that the store worked before writing was broken. The change made
// afterwards must survive the failures in memory and, where writing can be mended, reach the file
// with the next commit.
TEST_P(CommitFailure, KeepsChangesPendingAndLogsOnce) {
    const auto store = Store::open(dbPath());
    store->setInt("before", 1);
    ASSERT_TRUE(store->commit());
    store->setInt("after", 2);

    const auto restore = GetParam().breakWrites(dbPath());
    EXPECT_FALSE(store->commit());
    // A second failure in a row must not add a line: a caller that retries often would otherwise
    // fill the log.
    EXPECT_FALSE(store->commit());
    // Undone before the results are looked at, since under the size limit other file writes of
    // this process would fail as well.
    if (restore) restore();
    EXPECT_TRUE(store->hasPending());
    EXPECT_EQ(store->getInt("after"), 2);
    const auto errors = logged(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(dbPath()), std::string::npos) << errors[0];

    // With the file deleted there is nothing to mend, so the case ends at the kept changes.
    if (!restore) return;
    ASSERT_TRUE(store->commit());
    EXPECT_FALSE(store->hasPending());
    EXPECT_EQ(rowsInFile(dbPath())["after"], "0:2:");
}

INSTANTIATE_TEST_SUITE_P(
    store, CommitFailure,
    ::testing::Values(CommitFailureCase{"FileDeleted",
                                        [](const fs::path& db) {
                                            // On POSIX an open file can be deleted and still be
                                            // written through its open handle. The commit must
                                            // fail all the same, because what it wrote would be
                                            // gone once the handle closes.
                                            fs::remove(db);
                                            return std::function<void()>();
                                        }},
                      // A file size limit stands in for a full disk: every write to a file fails.
                      CommitFailureCase{"DiskFull",
                                        [](const fs::path&) {
                                            rlimit old{};
                                            getrlimit(RLIMIT_FSIZE, &old);
                                            // A write beyond the limit raises SIGXFSZ, which ends
                                            // the process by default. With the signal ignored the
                                            // write returns an error that the store can handle.
                                            std::signal(SIGXFSZ, SIG_IGN);
                                            rlimit none = old;
                                            // Only the soft limit drops to 0. The hard limit keeps
                                            // its old value, so the process may raise the soft one
                                            // again without special rights.
                                            none.rlim_cur = 0;
                                            setrlimit(RLIMIT_FSIZE, &none);
                                            // The old limit is captured by value, since the local
                                            // is gone by the time the function is called.
                                            return std::function<void()>(
                                                [old] { setrlimit(RLIMIT_FSIZE, &old); });
                                        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(store, PrefsUsesTheBoundStore) {
    // The binding is static and would outlast the test. The guard clears it on any way out of the
    // scope, so later tests do not find a pointer to a destroyed store.
    struct Unbind {
        ~Unbind() { Prefs::bind(nullptr); }
    } unbind;
    EXPECT_EQ(Prefs::bound(), nullptr);
    EXPECT_EQ(Prefs::getInt("laps", 3), 3);
    EXPECT_EQ(Prefs::getFloat("volume", 0.5f), 0.5f);
    EXPECT_EQ(Prefs::getString("name", "anon"), "anon");
    EXPECT_FALSE(Prefs::hasKey("laps"));
    Prefs::setInt("laps", 5);
    Prefs::setFloat("volume", 0.8f);
    Prefs::setString("name", "Ruth");
    // One warning for each of the three writes made with no store bound. The reads before them
    // gave their defaults without a warning.
    EXPECT_EQ(logged(LogLevel::Warning).size(), 3u);

    const auto store = Store::open(dbPath());
    Prefs::bind(store.get());
    EXPECT_EQ(Prefs::bound(), store.get());
    // The earlier writes were dropped, not kept for a later store, so the key is still unknown
    // after binding.
    EXPECT_FALSE(Prefs::hasKey("laps"));
    Prefs::setInt("laps", 5);
    Prefs::setFloat("volume", 0.8f);
    Prefs::setString("name", "Ruth");
    EXPECT_EQ(store->getInt("laps"), 5);
    EXPECT_EQ(Prefs::getFloat("volume"), 0.8f);
    EXPECT_EQ(Prefs::getString("name"), "Ruth");
    // Writing through Prefs follows the store's own rule: the file stays empty until save()
    // commits.
    EXPECT_TRUE(rowsInFile(dbPath()).empty());
    Prefs::save();
    EXPECT_FALSE(store->hasPending());
    EXPECT_EQ(rowsInFile(dbPath()).size(), 3u);

    Prefs::bind(nullptr);
    EXPECT_EQ(Prefs::getInt("laps", 3), 3);
    // Still the three warnings from the beginning: neither the bound calls nor the read after
    // unbinding added one.
    EXPECT_EQ(logged(LogLevel::Warning).size(), 3u);
}

}  // namespace
}  // namespace rut
