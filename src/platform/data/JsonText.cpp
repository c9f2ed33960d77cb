#include "platform/data/JsonText.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace rut {
namespace {

using Json = nlohmann::json;

// Builds the tree as the library's own parser does, and keeps the path to the value being read.
class PathTrackingSax : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    // With false the base class reports an error by returning false instead of throwing.
    explicit PathTrackingSax(Json& root) : Base(root, false) {}

    bool null() { return value() && Base::null(); }
    bool boolean(bool v) { return value() && Base::boolean(v); }
    bool number_integer(Json::number_integer_t v) { return value() && Base::number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return value() && Base::number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return value() && Base::number_float(v, s);
    }
    bool string(Json::string_t& v) { return value() && Base::string(v); }
    bool binary(Json::binary_t& v) { return value() && Base::binary(v); }
    bool start_object(std::size_t n) { return open(false) && Base::start_object(n); }
    bool key(Json::string_t& k) {
        frames_.back().key = k;
        frames_.back().started = true;
        return Base::key(k);
    }
    bool end_object() {
        frames_.pop_back();
        return Base::end_object();
    }
    bool start_array(std::size_t n) { return open(true) && Base::start_array(n); }
    bool end_array() {
        frames_.pop_back();
        return Base::end_array();
    }
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& ex) {
        std::string what = ex.what();
        // "[json.exception.parse_error.101] parse error at line 1, ..." reads better without the tag.
        if (auto close = what.find("] ");
            what.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        if (what.find(" at line ") == std::string::npos)
            what += " (at byte " + std::to_string(position) + ")";
        // In a list, the element that failed is the one after the last one read.
        value();
        fail(what);
        return Base::parse_error(position, lastToken, ex);
    }

    bool failed() const { return failed_; }
    const JsonTextError& error() const { return error_; }

private:
    struct Frame {
        bool array = false;
        bool started = false;
        size_t index = 0;
        std::string key;
    };

    // Counts the element about to be read in the list around it.
    bool value() {
        if (!frames_.empty() && frames_.back().array) {
            Frame& f = frames_.back();
            // For [7, 8] the first element only sets started and stays at 0; the second moves the
            // index to 1.
            f.index = f.started ? f.index + 1 : 0;
            f.started = true;
        }
        return true;
    }
    bool open(bool array) {
        value();
        // Checked before the base class adds the container, so the tree stays within the limit.
        // Returning false stops the parse.
        if (frames_.size() >= kMaxJsonDepth) {
            fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
            return false;
        }
        frames_.push_back({array, false, 0, {}});
        return true;
    }
    void fail(const std::string& reason) {
        if (failed_) return;
        failed_ = true;
        error_ = {path(), reason};
    }
    std::string path() const {
        std::string s = "$";
        for (auto& f : frames_) {
            // An object without a key yet, or a list without an element, adds nothing, so the path
            // ends at the container itself. For {"a": [1, x the frames give $.a[1].
            if (!f.started) break;
            s += f.array ? "[" + std::to_string(f.index) + "]" : "." + f.key;
        }
        return s;
    }

    std::vector<Frame> frames_;
    bool failed_ = false;
    JsonTextError error_;
};

}  // namespace

bool parseJsonText(std::string_view text, Json& out, JsonTextError& error) {
    Json root;
    PathTrackingSax sax(root);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const Json::exception& ex) {
        // The parser reports through the handler; this only guards a library that throws anyway.
        error = {"$", ex.what()};
        return false;
    }
    if (!ok || sax.failed()) {
        error = sax.failed() ? sax.error() : JsonTextError{"$", "malformed JSON"};
        return false;
    }
    // Reached only on success, so a failed parse leaves the caller's out as it was.
    out = std::move(root);
    return true;
}

std::string dumpJson(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string dumpJson(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

JsonFileRead readJsonFile(const std::filesystem::path& path, Json& out, std::string& error, size_t maxBytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // A missing file sets the error code too; it is the usual case (a fresh install), not a fault.
    if (status.type() == fs::file_type::not_found) return JsonFileRead::Missing;
    if (ec) {
        error = "cannot be read: " + ec.message();
        return JsonFileRead::Failed;
    }
    if (!fs::is_regular_file(status)) {
        error = "not a regular file";
        return JsonFileRead::Failed;
    }
    const auto size = fs::file_size(path, ec);
    if (!ec && size > maxBytes) {
        error = "larger than " + std::to_string(maxBytes) + " bytes";
        return JsonFileRead::Failed;
    }
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) {
        error = "cannot be opened";
        return JsonFileRead::Failed;
    }
    // Read up to one byte past the cap: the file may have grown since its size was taken.
    std::string text(std::min<uintmax_t>(size, maxBytes) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        error = "cannot be read";
        return JsonFileRead::Failed;
    }
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > maxBytes) {
        error = "larger than " + std::to_string(maxBytes) + " bytes";
        return JsonFileRead::Failed;
    }
    JsonTextError je;
    if (!parseJsonText(text, out, je)) {
        error = je.jsonPath + ": malformed JSON: " + je.reason;
        return JsonFileRead::Failed;
    }
    return JsonFileRead::Read;
}

}  // namespace rut
