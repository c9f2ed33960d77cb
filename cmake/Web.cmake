# The browser build (emcmake; scripts/web): the libraries come from RUT_WEB_DEPS, the prefix
# scripts/web-deps builds from Debian's source packages; header-only ones are described here under
# the names the platform folders ask for, so those stay as on the desktop.
if(NOT RUT_WEB_DEPS OR NOT EXISTS ${RUT_WEB_DEPS}/.complete)
  message(FATAL_ERROR "RUT_WEB_DEPS must name a prefix that scripts/web-deps built")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${RUT_WEB_DEPS})
list(APPEND CMAKE_PREFIX_PATH ${RUT_WEB_DEPS})
set(_gen ${CMAKE_BINARY_DIR}/web-config)

# pkg-config sees the prefix only, never the host's libraries.
file(MAKE_DIRECTORY ${_gen}/pkgconfig)
# stb is headers only here (its implementation is compiled in with the renderer): the host's folder
# of them holds nothing else.
file(WRITE ${_gen}/pkgconfig/stb.pc "Name: stb\nDescription: stb\nVersion: 0.0\nCflags: -I/usr/include/stb\n")
file(WRITE ${_gen}/pkgconfig/libarchive.pc
     "Name: libarchive\nDescription: libarchive\nVersion: 3.6.2\nCflags: -I${RUT_WEB_DEPS}/include\nLibs: -L${RUT_WEB_DEPS}/lib -larchive -lz\n")
set(ENV{PKG_CONFIG_LIBDIR} "${RUT_WEB_DEPS}/lib/pkgconfig:${_gen}/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

foreach(_pkg nlohmann_json TinyGLTF)
  file(MAKE_DIRECTORY ${_gen}/${_pkg})
  file(WRITE ${_gen}/${_pkg}/${_pkg}Config.cmake
       "if(NOT TARGET ${_pkg}::${_pkg})\n  add_library(${_pkg}::${_pkg} INTERFACE IMPORTED)\n"
       "  set_target_properties(${_pkg}::${_pkg} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${RUT_WEB_DEPS}/include;/usr/include/stb\")\nendif()\n")
  file(WRITE ${_gen}/${_pkg}/${_pkg}ConfigVersion.cmake
       "set(PACKAGE_VERSION 3.11.2)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  set(${_pkg}_DIR ${_gen}/${_pkg})
endforeach()

# The GL declarations the renderer loads its functions by (Khronos's header, from the host).
file(MAKE_DIRECTORY ${_gen}/include/GL)
file(COPY /usr/include/GL/glcorearb.h DESTINATION ${_gen}/include/GL)
include_directories(SYSTEM ${_gen}/include)

# Not the emscripten port's SDL2 description in its sysroot, which downloads at build time.
set(SDL2_DIR ${RUT_WEB_DEPS}/lib/cmake/SDL2 CACHE PATH "SDL2 of the web prefix" FORCE)
set(SDL2_mixer_DIR ${RUT_WEB_DEPS}/lib/cmake/SDL2_mixer CACHE PATH "SDL2_mixer of the web prefix" FORCE)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  add_library(SDL2_mixer::SDL2_mixer INTERFACE IMPORTED)
  set_target_properties(SDL2_mixer::SDL2_mixer PROPERTIES INTERFACE_LINK_LIBRARIES SDL2_mixer::SDL2_mixer-static)
endif()

# Threads as on the desktop: web workers, which need the page cross-origin isolated.
add_compile_options(-pthread)
# EM_ASM blocks name their arguments $0, $1, ...
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-dollar-in-identifier-extension>)
add_link_options(-pthread)
set(THREADS_PREFER_PTHREAD_FLAG ON)

# SDL2's audio and its callbacks reach for these runtime functions by name; written to a file, as
# the `$` in their names does not survive the build tool's shell.
file(WRITE ${_gen}/library-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set(RUT_WEB_LIBRARY_FUNCS ${_gen}/library-funcs.json)
