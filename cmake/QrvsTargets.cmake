# One helper per kind of target, so every target gets the same warnings and sanitizer flags.

add_library(qrvs_options INTERFACE)
add_library(qrvs::options ALIAS qrvs_options)
target_compile_options(qrvs_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic>)
if(QRVS_FUZZ)
  # Coverage for libFuzzer in every library; the fuzz programs add the fuzzer's main. A float
  # cast to an integer it does not fit is not part of "undefined" in either compiler, yet it is
  # how a NaN or a huge number in a file turns into a wild size or coordinate: it is checked too.
  target_compile_options(qrvs_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(qrvs_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
elseif(QRVS_SANITIZE)
  # Line tables are all a sanitizer report needs; full debug information costs a sixth of the
  # compile time of the checked build.
  # float-cast-overflow: as in the fuzz build above.
  target_compile_options(qrvs_options INTERFACE
    -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow $<$<CONFIG:Debug>:-g1>)
  target_link_options(qrvs_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()

# Unity builds compile each target's sources in batches, so the headers (Qt, GoogleTest, the
# standard library) are parsed once per batch rather than once per file: the clean sanitizer
# build takes well under half the CPU time. Names at file scope, in anonymous namespaces too,
# must therefore be unique within a target. GCC takes every batched source for a header and
# warns about types with internal linkage in it (-Wsubobject-linkage); in a unity build that
# premise is false, so that one warning is off there.
option(QRVS_UNITY_BUILD "Compile each target's sources in unity batches" ON)
function(qrvs_unity target)
  if(QRVS_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
endfunction()

# qrvs_vectorise_overlap_checked(<source>...)
# GCC's -O2 cost model leaves a loop scalar when vectorising it needs a run-time check that its
# blocks do not overlap, which element-wise loops over caller-given blocks do (also when they run in
# place). Each element gets the same float operation either way, so the results are the same bits;
# the scalar loops ran at half the speed or less wherever they happened to straddle a 64-byte line.
# The sources are compiled on their own, outside the unity batches. Call it in the directory that
# makes their target.
function(qrvs_vectorise_overlap_checked)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -fvect-cost-model=dynamic)
  endif()
endfunction()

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
  qrvs_unity(${name})
endfunction()

# qrvs_add_test(<folder> SOURCES ... LIBS ... [QT])
# One GoogleTest executable per source folder, <folder>_tests, each suite registered with ctest.
# A heavy suite runs in a ctest test of its own when its folder names it:
#   set_property(TARGET <folder>_tests APPEND PROPERTY QRVS_SUITES_ALONE <suite>)
# The suites run with the resources of QRVS_TEST_RESOURCE_DIR (the bundle's, with a trimmed CIF
# dictionary); the suites about the dictionary and the CIF reader keep the whole one:
#   set_property(TARGET <folder>_tests APPEND PROPERTY QRVS_FULL_DICTIONARY_SUITES <suite>)
function(qrvs_add_test folder)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  set(target ${folder}_tests)
  if(NOT TARGET qrvs_private_temp_folder)
    # Each test program's temporary files go into a fresh folder of its own.
    add_library(qrvs_private_temp_folder OBJECT ${PROJECT_SOURCE_DIR}/tests/support/PrivateTempFolder.cpp)
    target_link_libraries(qrvs_private_temp_folder PRIVATE qrvs::options)
  endif()
  add_executable(${target} ${ARG_SOURCES} $<TARGET_OBJECTS:qrvs_private_temp_folder>)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main qrvs::options)
  target_compile_definitions(${target} PRIVATE
    QRVS_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QRVS_RESOURCE_DIR="${QRVS_RESOURCE_DIR}")
  if(ARG_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  qrvs_unity(${target})
  if(QRVS_HAS_NO_PIE)
    # Every few suites are a process of their own: a position-dependent program starts without
    # the loader first relocating the millions of pointers in the sanitizers' tables (a third of
    # the start of a sanitized test program).
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  # Its suites become ctest tests, a few to a process, found after every build of the executable.
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
      -D CTEST_FILE=${ctest_file}
      -D RESOURCE_DIR=${QRVS_TEST_RESOURCE_DIR}
      -D FULL_RESOURCE_DIR=${QRVS_RESOURCE_DIR}
      -D "SUITES_ALONE=$<JOIN:$<TARGET_PROPERTY:${target},QRVS_SUITES_ALONE>,+>"
      -D "FULL_DICTIONARY_SUITES=$<JOIN:$<TARGET_PROPERTY:${target},QRVS_FULL_DICTIONARY_SUITES>,+>"
      -P ${PROJECT_SOURCE_DIR}/cmake/QrvsDiscoverSuites.cmake
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_file})
endfunction()

# A folder's layer: `ui` folders and the folders that are all windows may use Qt and the window
# code; every other folder is model code.
function(qrvs_folder_is_ui folder out)
  if(folder MATCHES "(^|/)ui$" OR folder MATCHES "^(imagewindow|graph|glview|quorvalisx|prismolithx)$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Every target a target links, directly or through our own targets.
function(qrvs_linked_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    get_target_property(libs ${current} LINK_LIBRARIES)
    if(NOT libs)
      continue()
    endif()
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^qrvs::(.*)$")
        set(lib ${CMAKE_MATCH_1})
      endif()
      if(lib IN_LIST seen OR lib STREQUAL "options")
        continue()
      endif()
      list(APPEND seen ${lib})
      if(TARGET ${lib})
        get_target_property(type ${lib} TYPE)
        get_target_property(imported ${lib} IMPORTED)
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
          list(APPEND queue ${lib})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Refuses a model target that links a ui target or Qt, and a base target (platform, app) that
# links anything of ours above it, so the layers stay true as the code grows.
function(qrvs_check_layers folders)
  set(ui_targets "")
  foreach(folder IN LISTS folders)
    string(REPLACE "/" "_" target ${folder})
    qrvs_folder_is_ui(${folder} is_ui)
    if(is_ui AND TARGET ${target})
      list(APPEND ui_targets ${target})
    endif()
  endforeach()
  foreach(folder IN LISTS folders)
    string(REPLACE "/" "_" target ${folder})
    qrvs_folder_is_ui(${folder} is_ui)
    if(is_ui OR NOT TARGET ${target})
      continue()
    endif()
    qrvs_linked_closure(${target} linked)
    foreach(lib IN LISTS linked)
      if(lib IN_LIST ui_targets OR lib MATCHES "^Qt[0-9]*::")
        message(FATAL_ERROR "Model target ${target} (${folder}/) links ${lib}: "
                            "model folders may not use window code or Qt.")
      endif()
      if(target STREQUAL "platform" AND TARGET ${lib} AND NOT lib MATCHES "::")
        message(FATAL_ERROR "platform/ links ${lib}: it may use nothing of ours.")
      endif()
      if(target STREQUAL "app" AND TARGET ${lib} AND NOT lib MATCHES "::"
         AND NOT lib STREQUAL "platform")
        message(FATAL_ERROR "app/ links ${lib}: it may use only platform/.")
      endif()
    endforeach()
  endforeach()
endfunction()

# qrvs_add_window_manager_test(<name> <test program> <gtest filter> <screen WxH> [TIMEOUT <s>])
# Suites of a test program on a virtual X server of the given screen, under the window manager
# that tests/with-window-manager starts and waits for. xvfb-run -a looks for a free display
# number and two started at once can take the same one, so the tests on X servers take turns.
function(qrvs_add_window_manager_test name program filter screen)
  cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 180)
  endif()
  add_test(NAME ${name}
    COMMAND ${QRVS_XVFB_RUN} -a -s "-screen 0 ${screen}x24"
      ${PROJECT_SOURCE_DIR}/tests/with-window-manager $<TARGET_FILE:${program}> --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES
    RESOURCE_LOCK xvfb_display
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QRVS_RESOURCE_DIR=${QRVS_RESOURCE_DIR}"
    TIMEOUT ${ARG_TIMEOUT})
endfunction()

# qrvs_add_decimal_comma_desktop_tests(<name> <test program> <gtest filter> <screen WxH>)
# The suites on an X server under the window manager (as qrvs_add_window_manager_test), once in
# each desktop language of tests/make-decimal-comma-locales: entries <name>_de_DE and <name>_fr_FR.
function(qrvs_add_decimal_comma_desktop_tests name program filter screen)
  foreach(language de_DE fr_FR)
    qrvs_add_window_manager_test(${name}_${language} ${program} ${filter} ${screen} TIMEOUT 180)
    set_property(TEST ${name}_${language} APPEND PROPERTY ENVIRONMENT
      "LOCPATH=${QRVS_TEST_LOCALE_DIR}" "LANG=${language}.UTF-8" "LC_ALL=${language}.UTF-8"
      "QRVS_DECIMAL_COMMA_DESKTOP=1")
    set_property(TEST ${name}_${language} PROPERTY FIXTURES_REQUIRED decimal_comma_locales)
  endforeach()
endfunction()
