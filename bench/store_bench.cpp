// One frame's commit through the store against the same ten writes done with bare SQLite, on files
// with the same schema and pragmas, so the ratio is what the store's bookkeeping costs.
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 10;

// The function-local static makes the folder on the first call and deletes it with its files when
// the process exits. The process id in the name keeps two benches running at once apart.
const fs::path& benchDir() {
    struct Dir {
        fs::path path = fs::temp_directory_path() / ("rut-store-bench-" + std::to_string(getpid()));
        Dir() { fs::create_directories(path); }
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        ~Dir() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return dir.path;
}

// A frame that touched a few settings of each kind; every frame changes every value.
struct FrameWrites {
    std::array<std::string, kWrites> keys;
    FrameWrites() {
        for (int i = 0; i < kWrites; ++i) keys[i] = "bench.setting" + std::to_string(i);
    }
    // Frame 3, write 4 gives 34 and frame 4 gives 44, so a write never repeats the value just
    // stored.
    static int32_t intValue(int64_t frame, int i) { return static_cast<int32_t>(frame * kWrites + i); }
    static float floatValue(int64_t frame, int i) {
        return static_cast<float>(frame) * 0.25f + static_cast<float>(i);
    }
    static std::string stringValue(int64_t frame) { return "track-" + std::to_string(frame); }
    // Writes 0-5 are ints, 6-7 floats, 8-9 strings.
    static int kindOf(int i) { return i < 6 ? 0 : i < 8 ? 1 : 2; }
};

class StoreFrame {
public:
    explicit StoreFrame(const std::string& path) : store_(rut::Store::open(path)) {}
    bool run(int64_t frame) {
        for (int i = 0; i < kWrites; ++i) {
            switch (FrameWrites::kindOf(i)) {
                case 0:
                    store_->setInt(writes_.keys[i], FrameWrites::intValue(frame, i));
                    break;
                case 1:
                    store_->setFloat(writes_.keys[i], FrameWrites::floatValue(frame, i));
                    break;
                default:
                    store_->setString(writes_.keys[i], FrameWrites::stringValue(frame));
                    break;
            }
        }
        return store_->commit();
    }

private:
    FrameWrites writes_;
    std::unique_ptr<rut::Store> store_;
};

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStmt {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

class BareFrame {
public:
    explicit BareFrame(const std::string& path) {
        // Let the store lay out the file so both sides write exactly the same table.
        rut::Store::open(path).reset();
        sqlite3* raw = nullptr;
        // Without SQLITE_OPEN_CREATE this fails if the store left no file, rather than starting an
        // empty one. SQLite usually hands back a handle even on failure, so db_ takes it either
        // way and closes it.
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        db_.reset(raw);
        sqlite3_exec(raw, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr,
                     nullptr);
        // Prepared once here, outside the timed loop, so run() pays only for binding and stepping.
        begin_ = prepare("BEGIN IMMEDIATE");
        upsert_ = prepare(
            "INSERT OR REPLACE INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5)");
        commit_ = prepare("COMMIT");
    }

    bool run(int64_t frame) {
        // IMMEDIATE takes the write lock up front; if that fails, no row is written.
        bool ok = step(begin_.get());
        sqlite3_stmt* const up = upsert_.get();
        for (int i = 0; i < kWrites && ok; ++i) {
            const std::string& key = writes_.keys[i];
            const int kind = FrameWrites::kindOf(i);
            // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the bytes must
            // outlive the step; the keys live in writes_ as long as this object does.
            sqlite3_bind_text64(up, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            sqlite3_bind_int(up, 2, kind);
            // Declared outside the branches because the string bound below must still exist when
            // step() runs. Bindings survive a reset, so each branch sets all of parameters 3 to 5
            // and the next row never reuses an old value or pointer.
            std::string text;
            if (kind == 0) {
                sqlite3_bind_int(up, 3, FrameWrites::intValue(frame, i));
                sqlite3_bind_null(up, 4);
                sqlite3_bind_null(up, 5);
            } else if (kind == 1) {
                const float f = FrameWrites::floatValue(frame, i);
                // The float's exact bits go in as a non-negative integer beside its value: frame
                // 4, write 6 is 7.0, stored here as 1088421888.
                sqlite3_bind_int64(up, 3, std::bit_cast<uint32_t>(f));
                sqlite3_bind_double(up, 4, static_cast<double>(f));
                sqlite3_bind_null(up, 5);
            } else {
                text = FrameWrites::stringValue(frame);
                sqlite3_bind_null(up, 3);
                sqlite3_bind_null(up, 4);
                sqlite3_bind_text64(up, 5, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
            ok = step(up);
        }
        // COMMIT stands first so && cannot skip it: after a failed write it is still attempted,
        // and the frame still reports failure.
        return step(commit_.get()) && ok;
    }

private:
    StmtPtr prepare(const char* sql) {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        return StmtPtr(raw);
    }
    // None of these statements returns rows, so SQLITE_DONE is the only success. The reset readies
    // the statement for its next use; a null one, from a failed prepare, counts as failure.
    static bool step(sqlite3_stmt* stmt) {
        const bool ok = stmt && sqlite3_step(stmt) == SQLITE_DONE;
        if (stmt) sqlite3_reset(stmt);
        return ok;
    }

    FrameWrites writes_;
    // Members are destroyed in reverse order, so the statements are finalized before the
    // connection closes.
    std::unique_ptr<sqlite3, CloseDb> db_;
    StmtPtr begin_, upsert_, commit_;
};

std::string benchFile(const char* name) { return (benchDir() / name).string(); }

// Opening and preparing happen before the loop and are not timed. A repeated call reuses the file
// and counts from 1 again, replacing the same ten keys.
template <class Frame>
void frameCommit(benchmark::State& state, const char* file) {
    Frame frame(benchFile(file));
    int64_t n = 0;
    for (auto _ : state) {
        if (!frame.run(++n)) state.SkipWithError("commit failed");
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}

void BM_StoreFrameCommit(benchmark::State& state) { frameCommit<StoreFrame>(state, "store.db"); }
void BM_BareSqliteFrameCommit(benchmark::State& state) { frameCommit<BareFrame>(state, "bare.db"); }

// Both in one run, alternating which goes first, so drift in the disk cache or clock rate hits
// both sides alike; the ratio counter is store time over bare time.
void BM_StoreOverBareRatio(benchmark::State& state) {
    StoreFrame store(benchFile("ratio-store.db"));
    BareFrame bare(benchFile("ratio-bare.db"));
    using Clock = std::chrono::steady_clock;
    Clock::duration storeTime{}, bareTime{};
    int64_t n = 0;
    for (auto _ : state) {
        ++n;
        const auto timed = [&](auto& frame, Clock::duration& total) {
            const auto start = Clock::now();
            const bool ok = frame.run(n);
            total += Clock::now() - start;
            if (!ok) state.SkipWithError("commit failed");
        };
        if (n % 2) {
            timed(store, storeTime);
            timed(bare, bareTime);
        } else {
            timed(bare, bareTime);
            timed(store, storeTime);
        }
    }
    const auto perFrameUs = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(n);
    };
    state.counters["store_us"] = perFrameUs(storeTime);
    state.counters["bare_us"] = perFrameUs(bareTime);
    // Total over total, so 30 ms against 20 ms gives 1.5. Zero bare time gives 0 instead of a
    // division by zero.
    state.counters["ratio"] =
        bareTime.count() ? static_cast<double>(storeTime.count()) / bareTime.count() : 0.0;
}

BENCHMARK(BM_StoreFrameCommit);
BENCHMARK(BM_BareSqliteFrameCommit);
BENCHMARK(BM_StoreOverBareRatio);

}  // namespace
