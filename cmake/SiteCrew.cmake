# Every target of ours gets the warnings and the source root on its include path.
function(sc_target name)
  target_compile_options(${name} PRIVATE ${SC_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A test executable per folder of tests/, registered with CTest through gtest_discover_tests.
function(sc_test_dir name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  sc_target(test_${name})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  include(GoogleTest)
  set(extra)
  if(name STREQUAL "client")
    # One window at a time: windows on one virtual display take each other's pointer and focus.
    set(extra RESOURCE_LOCK display)
  endif()
  gtest_discover_tests(test_${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SC_ASSETS=${PROJECT_SOURCE_DIR}/assets" LABELS unit ${extra})
endfunction()
