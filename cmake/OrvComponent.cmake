# orv_component(<name> LAYER <PLATFORM|FRAMEWORK|UTILITY>
#               [DEPENDS <components or targets>...] [LIBS <libraries>...]
#               [TEST_LIBS <libraries>...])
#
# One folder, one component. The folder's *.cpp files (but *_test.cpp) compile once
# into an object library; those objects make a static library <name> that tests and
# tools link, and they go into the layer's shared library as well. The folder's
# *_test.cpp files make one GoogleTest executable, <name>_test, linked against the
# static library, so hidden symbols never keep a test out.
function(orv_component name)
  cmake_parse_arguments(C "" "LAYER" "DEPENDS;LIBS;TEST_LIBS" ${ARGN})
  string(TOLOWER ${C_LAYER} layer)
  list(APPEND C_DEPENDS orv_includes_${layer})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(srcs)
    add_library(${name}_obj OBJECT ${srcs})
    target_link_libraries(${name}_obj PUBLIC orv_build_flags ${C_DEPENDS} ${C_LIBS})
    target_compile_definitions(${name}_obj PRIVATE ORV_BUILDING_${C_LAYER}=1)
    add_library(${name} STATIC $<TARGET_OBJECTS:${name}_obj>)
    target_link_libraries(${name} PUBLIC orv_build_flags ${C_DEPENDS} ${C_LIBS})
    set_property(GLOBAL APPEND PROPERTY ORV_${C_LAYER}_OBJECTS ${name}_obj)
    set_property(GLOBAL APPEND PROPERTY ORV_${C_LAYER}_LIBS ${C_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE orv_build_flags ${C_DEPENDS} ${C_LIBS})
  endif()
  if(tests AND ORV_BUILD_TESTS)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${name} ${C_TEST_LIBS}
                          orv_testing GTest::gtest_main)
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 120
                         PROPERTIES LABELS ${name})
  endif()
endfunction()

# orv_layer_library(<target> LAYER <layer> [LINK <libraries>...] [VERSION_SCRIPT <file>])
# Builds the layer's shared library from every component object library of the layer.
function(orv_layer_library target)
  cmake_parse_arguments(L "" "LAYER;VERSION_SCRIPT" "LINK" ${ARGN})
  get_property(objs GLOBAL PROPERTY ORV_${L_LAYER}_OBJECTS)
  get_property(libs GLOBAL PROPERTY ORV_${L_LAYER}_LIBS)
  set(sources)
  foreach(o IN LISTS objs)
    list(APPEND sources $<TARGET_OBJECTS:${o}>)
  endforeach()
  add_library(${target} SHARED ${sources})
  target_link_libraries(${target} PRIVATE ${libs} PUBLIC ${L_LINK})
  string(TOLOWER ${L_LAYER} layer)
  target_link_libraries(${target} PUBLIC $<BUILD_INTERFACE:orv_includes_${layer}>)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION}
                        SOVERSION ${PROJECT_VERSION_MAJOR})
  if(ORV_SANITIZE STREQUAL "")
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  if(L_VERSION_SCRIPT)
    target_link_options(${target} PRIVATE -Wl,--version-script=${L_VERSION_SCRIPT})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${L_VERSION_SCRIPT})
  endif()
endfunction()

# orv_utility_components(<var>): the static libraries of every library component.
function(orv_utility_components var)
  get_property(objs GLOBAL PROPERTY ORV_UTILITY_OBJECTS)
  set(components)
  foreach(o IN LISTS objs)
    string(REGEX REPLACE "_obj$" "" c ${o})
    list(APPEND components ${c})
  endforeach()
  set(${var} ${components} PARENT_SCOPE)
endfunction()
