# The browser build: emcc from Debian's emscripten, the libraries from scripts/web-libs.sh.
# Each library gets the target name the desktop build finds through pkg-config, so the rest of
# the project links the same names on both platforms.
set(SC_WEBLIBS "${PROJECT_SOURCE_DIR}/build/weblibs" CACHE PATH "Libraries built by scripts/web-libs.sh")
if(NOT EXISTS "${SC_WEBLIBS}/done")
  message(FATAL_ERROR "The web libraries are not built: run scripts/web-libs.sh ${SC_WEBLIBS}")
endif()

# The game relies on C++ exceptions; wasm's own are much faster than the JavaScript ones.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Header-only libraries copied from the host next to the built ones; what this libc++ lacks.
include_directories(SYSTEM "${SC_WEBLIBS}/include" "${PROJECT_SOURCE_DIR}/cmake/web-compat")
# The experimental coroutine header warns on every use under its standard names.
add_compile_options(-Wno-deprecated-experimental-coroutine -include "${PROJECT_SOURCE_DIR}/cmake/web-compat/sc_compat.h")

function(sc_web_lib name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INCLUDE;LIB")
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(arg_INCLUDE)
    set_property(TARGET ${name} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${arg_INCLUDE})
  endif()
  if(arg_LIB)
    list(TRANSFORM arg_LIB PREPEND "${SC_WEBLIBS}/lib/")
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${arg_LIB})
  endif()
endfunction()
sc_web_lib(PkgConfig::SDL2 INCLUDE "${SC_WEBLIBS}/include/SDL2" LIB libSDL2.a)
sc_web_lib(PkgConfig::SDL2_MIXER LIB libSDL2_mixer.a)
sc_web_lib(PkgConfig::IMGUI INCLUDE "${SC_WEBLIBS}/include/imgui" "${SC_WEBLIBS}/include/imgui/backends"
  LIB libimgui.a libstb.a)
# WebGL2 comes with emcc's own GLES3 headers and library.
sc_web_lib(PkgConfig::EPOXY)
sc_web_lib(nlohmann_json::nlohmann_json)
# No threads: a page without cross-origin isolation has none.
sc_web_lib(Threads::Threads)

# The page's data: the game's files (a change to any of them repacks it) and the two fonts.
set(SC_FONT_DIR /usr/share/fonts/truetype/dejavu)
file(GLOB_RECURSE SC_WEB_DATA_DEPENDS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*")
