# One helper per kind of target, so every target gets the same warnings and sanitizer flags.

add_library(qrvs_options INTERFACE)
add_library(qrvs::options ALIAS qrvs_options)
target_compile_options(qrvs_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic>)
if(QRVS_SANITIZE)
  target_compile_options(qrvs_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qrvs_options INTERFACE -fsanitize=address,undefined)
endif()

# qrvs_add_library(<name> [QT] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Makes the static library <name> with alias qrvs::<name>; QT turns on AUTOMOC/AUTOUIC for it.
function(qrvs_add_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(qrvs::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS} qrvs::options)
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  endif()
endfunction()

# qrvs_add_test(<folder> SOURCES ... LIBS ... [QT])
# One GoogleTest executable per source folder, <folder>_tests, each suite registered with ctest.
function(qrvs_add_test folder)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  set(target ${folder}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main qrvs::options)
  target_compile_definitions(${target} PRIVATE
    QRVS_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QRVS_RESOURCE_DIR="${QRVS_RESOURCE_DIR}")
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  # Each suite becomes one ctest test, found after every build of the executable.
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
      -D CTEST_FILE=${ctest_file}
      -D RESOURCE_DIR=${QRVS_RESOURCE_DIR}
      -P ${PROJECT_SOURCE_DIR}/cmake/QrvsDiscoverSuites.cmake
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_file})
endfunction()
