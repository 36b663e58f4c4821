#!/usr/bin/env bash
# Builds the browser build's libraries (SDL2, SDL2_mixer, Dear ImGui) with emcc from
# Debian's source packages, the same versions the desktop build links. Results are cached in
# OUT (default build/weblibs): a second run with the same script does nothing.
#
#   scripts/web-libs.sh [OUT]
#
# SDL is compiled from a fixed list of its files with its own emscripten config header, which
# skips its CMake configure (hundreds of emcc checks, the slow part on a small machine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/weblibs}")
stamp="$out/done"
hash=$(sha256sum "$0" | cut -c1-16)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$hash" ]; then exit 0; fi

# emcc needs node's acorn at -O2, which Debian installs outside node's default path.
export NODE_PATH=/usr/share/nodejs
jobs=${SC_JOBS:-$(nproc)}
src="$out/src"
mkdir -p "$src" "$out/lib" "$out/obj"

# Debian's source packages (Bullet is not among them: every build compiles it itself, from
# scripts/bullet-src.sh's copy, with the same flags; see cmake/Bullet.cmake).
"$root/scripts/sources.sh" "$src" libsdl2 libsdl2-mixer imgui
sdl=$(ls -d "$src"/libsdl2-2.*/ | head -1)
mixer=$(ls -d "$src"/libsdl2-mixer-2.*/ | head -1)
imgui=$(ls -d "$src"/imgui-1.*/ | head -1)

# compile LIB FLAGS... -- FILES...: every file to an object in parallel, then one archive.
compile() {
  local lib=$1; shift
  local flags=()
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  local objdir="$out/obj/$lib"
  rm -rf "$objdir"; mkdir -p "$objdir"
  local i=0 f
  for f in "$@"; do
    i=$((i + 1))
    printf '%s\0%s\0' "$f" "$objdir/$i-$(basename "$f").o"
  done | xargs -0 -n 2 -P "$jobs" bash -c \
      'n=$#; exec emcc "${@:1:n-2}" -c "${@:n-1:1}" -o "${@:n:1}"' _ "${flags[@]}" ||
    { echo "web-libs: building $lib failed" >&2; exit 1; }
  rm -f "$out/lib/lib$lib.a"
  emar rcs "$out/lib/lib$lib.a" "$objdir"/*.o
  echo "web-libs: $lib ($# files)"
}

# SDL2: the modules its emscripten config enables, no threads (a page without cross-origin
# isolation has none).
s="$sdl/src"
mapfile -t sdl_files < <(ls \
  "$s"/*.c "$s"/atomic/*.c "$s"/audio/*.c "$s"/audio/dummy/*.c "$s"/audio/disk/*.c \
  "$s"/audio/emscripten/*.c "$s"/cpuinfo/*.c "$s"/dynapi/*.c "$s"/events/*.c "$s"/file/*.c \
  "$s"/filesystem/emscripten/*.c "$s"/haptic/*.c "$s"/haptic/dummy/*.c "$s"/hidapi/SDL_hidapi.c \
  "$s"/joystick/*.c "$s"/joystick/emscripten/*.c "$s"/joystick/virtual/*.c "$s"/libm/*.c \
  "$s"/loadso/dlopen/*.c "$s"/locale/*.c "$s"/locale/emscripten/*.c "$s"/misc/*.c \
  "$s"/misc/emscripten/*.c "$s"/power/*.c "$s"/power/emscripten/*.c "$s"/render/*.c \
  "$s"/render/software/*.c "$s"/render/opengles2/*.c "$s"/sensor/*.c "$s"/sensor/dummy/*.c \
  "$s"/stdlib/*.c "$s"/thread/*.c "$s"/thread/generic/*.c "$s"/timer/*.c "$s"/timer/unix/*.c \
  "$s"/video/*.c "$s"/video/emscripten/*.c "$s"/video/yuv2rgb/*.c)
compile SDL2 -O2 -I"$sdl/include" -Wno-everything -- "${sdl_files[@]}"

# SDL2_mixer: WAVE only, the game makes its own sounds.
compile SDL2_mixer -O2 -I"$sdl/include" -I"$mixer/include" -I"$mixer/src" -I"$mixer/src/codecs" \
  -DMUSIC_WAV -Wno-everything -- \
  "$mixer"/src/*.c "$mixer"/src/codecs/music_wav.c "$mixer"/src/codecs/load_aiff.c \
  "$mixer"/src/codecs/load_voc.c "$mixer"/src/codecs/mp3utils.c

# Dear ImGui with the OpenGL ES 3 flavour of its OpenGL 3 backend.
compile imgui -O2 -fwasm-exceptions -DIMGUI_IMPL_OPENGL_ES3 -I"$imgui" -Wno-everything -- \
  "$imgui"/imgui.cpp "$imgui"/imgui_draw.cpp "$imgui"/imgui_tables.cpp "$imgui"/imgui_widgets.cpp \
  "$imgui"/backends/imgui_impl_opengl3.cpp

# stb's image reading and writing (screenshots), which the desktop gets from Debian's libstb.
printf '#define STB_IMAGE_IMPLEMENTATION\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb/stb_image.h>\n#include <stb/stb_image_write.h>\n' >"$out/stb.c"
rm -rf "$out/stbinc"; mkdir -p "$out/stbinc"; cp -r /usr/include/stb "$out/stbinc/"
compile stb -O2 -I"$out/stbinc" -Wno-everything -- "$out/stb.c"

# Headers where the web build looks for them, laid out like Debian's -dev packages.
inc="$out/include"
rm -rf "$inc"; mkdir -p "$inc/SDL2" "$inc/imgui/backends"
cp "$sdl"/include/*.h "$inc/SDL2/"
cp "$mixer"/include/SDL_mixer.h "$inc/SDL2/"
cp "$imgui"/*.h "$inc/imgui/"
cp "$imgui"/backends/imgui_impl_opengl3*.h "$inc/imgui/backends/"
# Header-only libraries of the desktop build, from the host's -dev packages.
cp -r /usr/include/glm /usr/include/nlohmann /usr/include/stb /usr/include/tiny_gltf.h "$inc/"
# The UI's two fonts cut down to the characters the game writes (Latin-1 and a few signs): the
# whole fonts would be two thirds of the page's data. Debian's fontTools, by Debian's python.
mkdir -p "$out/fonts"
for f in DejaVuSans DejaVuSans-Bold; do
  /usr/bin/python3 -m fontTools.subset "/usr/share/fonts/truetype/dejavu/$f.ttf" \
    --unicodes="U+0020-007E,U+00A0-00FF,U+2013-2014,U+2018-201E,U+2022,U+2026,U+2190-2193,U+25B6,U+2605,U+FFFD" \
    --layout-features='*' --output-file="$out/fonts/$f.ttf"
done
rm -rf "$out/obj" "$out/stbinc" "$out/stb.c"
echo "$hash" >"$stamp"
