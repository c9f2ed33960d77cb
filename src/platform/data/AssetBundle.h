#pragma once
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Template.h"

namespace rut {

// How big a bundle may be. A download over them is refused whole, before anything is used.
struct BundleLimits {
    size_t maxArchiveBytes = 8u << 20;    // the archive as it arrives
    size_t maxUnpackedBytes = 32u << 20;  // every entry unpacked, together
    size_t maxEntryBytes = 16u << 20;
    size_t maxEntries = 256;  // folders count too
    // What its content may ask of the game; the game's own assets stay far below these.
    size_t maxObjectsPerTemplate = 10000;        // with the templates it uses
    int maxImageSide = 4096;                     // a texture, from its header
    unsigned long long maxPixels = 64ull << 20;  // every texture of the bundle together
};

// What a bundle's templates may hold: the component types allowed, each with the fields that name
// other files of the bundle ("model", "material.texture", "sprite"). Anything else in a template
// (another type, a layer, a physics body) makes the template unusable.
struct BundleRules {
    struct Reference {
        enum class Kind { Model, Texture };
        std::string field;  // a dotted path into the component ("material.texture")
        Kind kind;
    };
    std::map<std::string, std::vector<Reference>> components;
    // Numeric fields with a ceiling: a value over it (or not a finite number) makes the template
    // unusable.
    struct Cap {
        std::string field;
        double max;
    };
    std::map<std::string, std::vector<Cap>> caps;
    // Looks only: transforms (the objects' own placement), renderers with their materials,
    // particles, shadows and world text. No game logic, physics or services.
    static BundleRules looksOnly();
};

// An asset bundle: an archive (tar, optionally gzip-compressed) holding "manifest.json", which
// lists the bundle's asset names in order ({"assets": ["ShowCar.json", ...]}), and the assets
// themselves: templates (.json), models (.glb, .gltf) and textures (.png, .jpg).
//
// Bundles come from outside, so everything is checked before anything is used: every entry is a
// plain file with a path inside the bundle (no "..", no absolute path, no link), sizes stay within
// the limits, the manifest names only entries that exist, and the references of a template (models,
// textures, templates, a model's own buffers and images) resolve to entries of the same bundle.
class AssetBundle {
public:
    // Reads a whole archive. Null with `why` (one phrase) when it cannot be used.
    static std::shared_ptr<AssetBundle> fromMemory(const std::string& name, std::string_view bytes,
                                                   std::string& why, const BundleLimits& limits = {},
                                                   BundleRules rules = BundleRules::looksOnly());
    static std::shared_ptr<AssetBundle> fromFile(const std::string& name, const std::filesystem::path& file,
                                                 std::string& why, const BundleLimits& limits = {},
                                                 BundleRules rules = BundleRules::looksOnly());
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::string& name() const { return name_; }
    // The manifest's asset names, in its order.
    const std::vector<std::string>& assetNames() const { return assetNames_; }
    // Every entry of the archive.
    std::vector<std::string> entries() const;

    // Loads a listed asset as a template. Empty with `why` when it is not a template or breaks the
    // rules; its copies then cannot be made at all.
    Template loadTemplate(const std::string& assetName, std::string& why);

    // Lets go of the archive's contents. Templates loaded before stay usable (with their files);
    // further loads fail.
    void unload();
    bool isLoaded() const { return loaded_; }

    // Where bundles unpack their files: a private folder of this run under `dir` (made fresh, mode
    // 0700, never through a link; one folder in it per bundle; removed when the program ends).
    // Default: the system's temporary folder.
    static void setCacheRoot(const std::filesystem::path& dir);
    // Removes what earlier runs left under the cache root (a run that crashed). Only for a root no
    // other running instance uses, as the data folder is once locked.
    static void clearLeftovers();

private:
    AssetBundle() = default;
    bool checkTemplate(const std::string& entry, std::vector<std::string>& visiting, std::string& why);
    bool checkReference(const std::string& ref, BundleRules::Reference::Kind kind, const std::string& from,
                        std::string& out, std::string& why);
    bool checkModel(const std::string& entry, std::string& why);
    bool checkImage(const std::string& entry, const std::string& from, std::string& why);

    std::string name_;
    std::vector<std::string> assetNames_;
    std::map<std::string, std::string> files_;  // entry -> bytes, until unload()
    std::set<std::string> checked_;             // templates and models already found good
    std::map<std::string, size_t> objects_;     // objects in each template found good
    std::set<std::string> images_;              // textures counted into pixels_
    unsigned long long pixels_ = 0;
    BundleRules rules_;
    BundleLimits limits_;
    std::string prefix_;  // the asset path prefix its files are read under
    std::filesystem::path dir_;
    bool loaded_ = false;
    bool kept_ = false;  // a template was handed out: its files stay until the program ends
};

}  // namespace rut
