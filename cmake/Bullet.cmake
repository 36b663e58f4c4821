# Bullet, compiled by every build from Debian's source (scripts/bullet-src.sh puts it in
# build/src/bullet) with the same flags, so the desktop builds and the browser build step the
# same world bit for bit: no fused multiply-adds (the project's -ffp-contract=off), its scalar
# paths (no SSE on Linux, none in wasm) and its sin, atan2, pow ... routed by the patched scalar
# header to the game's portable math, which is the one library of ours it links.
# Included before the sanitizer and coverage options: Bullet is not ours to check, and runs as
# fast in those builds as in the others.
set(SC_BULLET_SOURCE "${PROJECT_SOURCE_DIR}/build/src/bullet" CACHE PATH "Bullet's patched source (scripts/bullet-src.sh)")
set(sc_bullet_src "${SC_BULLET_SOURCE}/src")
if(NOT EXISTS "${sc_bullet_src}/btBulletDynamicsAll.cpp")
  message(FATAL_ERROR "Bullet's source is not in ${SC_BULLET_SOURCE}: run scripts/bullet-src.sh (scripts/deps.sh does)")
endif()
file(STRINGS "${sc_bullet_src}/LinearMath/btScalar.h" sc_bullet_patched REGEX "sc_pmath_sinf")
if(NOT sc_bullet_patched)
  message(FATAL_ERROR "${SC_BULLET_SOURCE} is not patched to use the portable math: run scripts/bullet-src.sh")
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${sc_bullet_src}/LinearMath/btScalar.h")

add_library(sc_pmath STATIC ${PROJECT_SOURCE_DIR}/engine/PortableMath.cpp)
sc_target(sc_pmath LAYER engine)

add_library(sc_bullet STATIC "${sc_bullet_src}/btLinearMathAll.cpp" "${sc_bullet_src}/btBulletCollisionAll.cpp"
  "${sc_bullet_src}/btBulletDynamicsAll.cpp")
target_include_directories(sc_bullet SYSTEM PUBLIC "${sc_bullet_src}")
# Its own code, not ours: no warnings; optimised in every build type alike.
target_compile_options(sc_bullet PRIVATE -O2 -w)
target_link_libraries(sc_bullet PUBLIC sc_pmath)
