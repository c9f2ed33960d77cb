// A mutator that knows JSON: most of the time it changes one value of a parsed input to a value of
// the kind that breaks readers (edges of the number ranges, other kinds, deep or empty lists), so
// the fuzzer spends its time past the parser; otherwise, and for input that is not JSON, it
// leaves the bytes to libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

// Supplied by libFuzzer: its own byte-level mutation, done in place, returning the new size.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using nlohmann::json;

// Lists a value before its children, so the root is always first and the list is never empty. For
// {"a": [1, 2]} it holds four pointers: the object, the array, 1 and 2. They point into the
// document itself, so changing a container can leave pointers to its children dangling; the
// mutator therefore makes one change per call.
void collect(json& j, std::vector<json*>& out) {
    out.push_back(&j);
    if (j.is_structured())
        for (auto& c : j) collect(c, out);
}

// The numbers sit on either side of limits: 2147483647 is the largest 32-bit signed integer and
// 2147483648 is one past it; 9007199254740993 is 2^53 + 1, which a double cannot hold exactly;
// 1e38 fits a float and 3.5e38 does not. The result is a copy, so editing it leaves the table
// alone.
json oddValue(std::mt19937& rng) {
    static const std::vector<json> values = {0,
                                             -1,
                                             1,
                                             2147483647,
                                             2147483648LL,
                                             -2147483648LL,
                                             -2147483649LL,
                                             4294967296LL,
                                             9007199254740993LL,
                                             1e38,
                                             3.5e38,
                                             -3.5e38,
                                             1e308,
                                             -1e308,
                                             5e-324,
                                             0.5,
                                             -0.0,
                                             true,
                                             false,
                                             nullptr,
                                             "",
                                             "x",
                                             "templates/",
                                             "../x",
                                             "/etc/passwd",
                                             "#ffffff",
                                             "#zz",
                                             "\xc4",
                                             json::array(),
                                             json::object(),
                                             json::array({0, 0, 0}),
                                             json::array({1e30, -1e30, 1e30}),
                                             json::array({json::array()}),
                                             json::object({{"type", "Transform"}}),
                                             json::object({{"template", "templates/Coin.json"}})};
    return values[rng() % values.size()];
}

}  // namespace

// Every choice is drawn from a generator seeded by the argument, so the same bytes and seed give
// the same change unless the work passes to libFuzzer's mutator. The result must fit in maxSize.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    std::mt19937 rng(seed);
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // tests.
    json doc = json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded() || rng() % 4 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    std::vector<json*> nodes;
    collect(doc, nodes);
    json& target = *nodes[rng() % nodes.size()];
    switch (rng() % 4) {
        case 0:
            target = oddValue(rng);
            break;
        case 1:  // duplicate or drop an element
            if (target.is_array() && !target.empty()) {
                // For [1, 2] this gives, say, [1, 2, 1] or [2]. The emptiness test above also
                // keeps the modulo from dividing by zero.
                if (rng() % 2)
                    target.push_back(target[rng() % target.size()]);
                else
                    target.erase(target.begin() + static_cast<long>(rng() % target.size()));
            } else {
                target = oddValue(rng);
            }
            break;
        case 2:  // drop a field
            if (target.is_object() && !target.empty()) {
                auto it = target.begin();
                // Object iterators cannot be offset with + as the array's are above, so this one
                // is stepped.
                std::advance(it, static_cast<long>(rng() % target.size()));
                target.erase(it);
            } else {
                // Wraps the value in a list of one: 5 becomes [5], and an empty object becomes
                // [{}].
                target = json::array({target});
            }
            break;
        default:  // a field copied from elsewhere in the file, under another object
            if (target.is_object()) {
                json* donor = nodes[rng() % nodes.size()];
                // An empty donor, or the target itself, leaves the document as it was, and only
                // its formatting may change.
                if (donor->is_object() && !donor->empty() && donor != &target) {
                    auto it = donor->begin();
                    std::advance(it, static_cast<long>(rng() % donor->size()));
                    // The value is copied before it is assigned, so the donor may enclose the
                    // target without making a cycle. A field already under that key is
                    // overwritten.
                    target[it.key()] = it.value();
                }
            } else {
                target = oddValue(rng);
            }
    }
    // Written compactly. The replace handler turns invalid UTF-8, such as the lone "\xc4" above,
    // into U+FFFD, where the default handler would throw.
    const std::string out = doc.dump(-1, ' ', false, json::error_handler_t::replace);
    // `data` has not been touched yet, so the fallback still starts from the original bytes.
    if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}
