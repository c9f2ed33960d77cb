#pragma once
// What the loader's sources share: the asset caches and the error log. Nothing outside the
// loader includes this.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/data/Reflect.h"
#include "platform/data/Template.h"

namespace rut {

struct TemplateDoc {
    Json root;
};

namespace loader {

struct Caches {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const TemplateDoc>> templates;
    std::map<std::string, std::shared_ptr<void>> records;
    std::map<std::string, AnimationCurve> curves;
    std::vector<LoadError> recent;
    // Error lines already logged: a broken file read by several readers, or a template's field
    // error met in each of its copies, is one line until the caches are cleared.
    std::set<std::string> logged;
};
Caches& caches();

// Set while the loader's worker reads assets ahead of a build: errors are not reported there but
// noted, so nothing that read with errors is cached and the build reads and reports it.
struct QuietReads {
    bool active = false;
    bool failed = false;
};
QuietReads& quiet();

// Records the errors among the recent ones and logs them (while quiet, only notes that there were).
void report(const std::vector<LoadError>& errors);

// A data file's JSON, or the error naming the file, where in it reading stopped and why.
bool readJsonAsset(const std::string& assetPath, Json& out, LoadError& err);
// The same for text already read.
bool parseJsonAsset(const std::string& assetPath, const std::string& text, Json& out, LoadError& err);

// A template that failed to load stays failed until the cache is cleared: reading it again would
// give the same error once for every copy a level makes. `fresh` says whether this call found out.
Template loadTemplateOnce(const std::string& assetPath, bool& fresh);

}  // namespace loader
}  // namespace rut
