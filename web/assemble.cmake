# cmake -DSITE=out -DSRC=web -DGAME=folder-of-sitecrew.js -P assemble.cmake
file(MAKE_DIRECTORY "${SITE}")
foreach(f sitecrew.js sitecrew.wasm sitecrew.data)
  file(COPY_FILE "${GAME}/${f}" "${SITE}/${f}" ONLY_IF_DIFFERENT)
endforeach()
file(COPY_FILE "${SRC}/manifest.webmanifest" "${SITE}/manifest.webmanifest" ONLY_IF_DIFFERENT)
file(REMOVE "${SITE}/storage.js" "${SITE}/storage.js.br" "${SITE}/storage.js.gz")  # inside the page now

# The build's version, named after everything the page and its service worker keep: the cache
# the page fills and the worker serves from carries it.
set(digest "")
foreach(f "${SITE}/sitecrew.js" "${SITE}/sitecrew.wasm" "${SITE}/sitecrew.data" "${SRC}/index.html" "${SRC}/sw.js"
          "${SRC}/storage.js" "${SITE}/manifest.webmanifest")
  file(SHA256 "${f}" h)
  string(APPEND digest "${h}")
endforeach()
string(SHA256 digest "${digest}")
string(SUBSTRING "${digest}" 0 16 SC_WEB_VERSION)
# The page shows the download's progress against the files' own sizes (a server that compresses
# them sends fewer bytes than that).
file(SIZE "${SITE}/sitecrew.wasm" SC_WASM_BYTES)
file(SIZE "${SITE}/sitecrew.data" SC_DATA_BYTES)
# The storage script goes inside the page: nothing to wait for before the first paint, and one
# request fewer.
file(READ "${SRC}/index.html" page)
file(READ "${SRC}/storage.js" storage)
string(REPLACE "<script src=\"storage.js\"></script>" "<script>\n${storage}</script>" page "${page}")
string(CONFIGURE "${page}" page @ONLY)
set(old "")
if(EXISTS "${SITE}/index.html")
  file(READ "${SITE}/index.html" old)
endif()
if(NOT old STREQUAL page)
  file(WRITE "${SITE}/index.html" "${page}")
endif()
configure_file("${SRC}/sw.js" "${SITE}/sw.js" @ONLY)

# Precompressed copies beside the files a server sends with Content-Encoding (web-serve.mjs,
# or any static host set up for it: README).
find_program(NODE node REQUIRED)
execute_process(COMMAND "${NODE}" "${SRC}/../scripts/web-compress.mjs"
    "${SITE}/sitecrew.js" "${SITE}/sitecrew.wasm" "${SITE}/sitecrew.data" "${SITE}/index.html" "${SITE}/sw.js"
    "${SITE}/manifest.webmanifest"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not make the precompressed copies of the page's files")
endif()

# The home-screen icons, drawn here: a dump truck on the game's yellow.
find_program(CONVERT convert REQUIRED)
foreach(size 192 512)
  if(NOT EXISTS "${SITE}/icon-${size}.png" OR "${SRC}/assemble.cmake" IS_NEWER_THAN "${SITE}/icon-${size}.png")
    execute_process(COMMAND "${CONVERT}" -size 512x512 "xc:#f2b705"
        -fill "#1a1c21" -draw "roundrectangle 96,250 300,330 14,14"
        -draw "polygon 96,250 130,150 300,150 300,250"
        -fill "#f2b705" -draw "polygon 140,170 180,170 180,235 118,235"
        -fill "#1a1c21" -draw "roundrectangle 300,200 430,330 14,14"
        -fill "#e8eaee" -draw "polygon 330,220 410,220 410,270 330,270"
        -fill "#1a1c21" -draw "circle 160,345 160,395" -draw "circle 370,345 370,395"
        -fill "#9aa0aa" -draw "circle 160,345 160,370" -draw "circle 370,345 370,370"
        -resize ${size}x${size} "PNG32:${SITE}/icon-${size}.png"
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "could not draw icon-${size}.png with ImageMagick")
    endif()
  endif()
endforeach()
