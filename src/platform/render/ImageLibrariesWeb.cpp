// The image and glTF libraries' own code: on the desktop Debian ships it built (libstb,
// libtinygltf); the browser build compiles it here. The glTF header brings both image headers.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define TINYGLTF_IMPLEMENTATION
#include <stb_truetype.h>
#include <tiny_gltf.h>
