# Installation and packaging.
#
# What is installed is the public interface and nothing else: OrvUtility.h and
# the framework and platform headers its declarations need, under one project
# folder (<includedir>/orv, so `#include <OrvUtility.h>` works with
# -I<includedir>/orv); the three shared libraries (versioned, with SONAME); a
# CMake package (find_package(OrvUtility), targets Orv::Utility, Orv::Framework,
# Orv::Platform) and a relocatable pkg-config file; the tool with DiskID.dll
# beside its real executable in <libdir>/orvutil and a link in <bindir>.
#
# Install components, one Debian package each (cpack -G DEB):
#   runtime  liborvutility1     the shared libraries
#   dev      liborvutility-dev  headers, .so links, CMake package, pkg-config file
#   tool     orvutil            the tool, DiskID.dll, manual page, completions
include(CMakePackageConfigHelpers)

set(ORV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrvUtility)
set(ORV_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/orv)
set(ORV_TOOL_DIR ${CMAKE_INSTALL_LIBDIR}/orvutil)

# The installed headers, by their path from the source root. A header is listed
# here only when OrvUtility.h needs it, directly or through another listed
# header, or when it declares platform calls that the upper layers' libraries
# import (so every exported function has an installed declaration). Internals,
# test helpers and headers that include third-party headers stay out; the
# export test and the header check in scripts/package-check.sh hold this list
# to that rule.
set(ORV_PUBLIC_HEADERS
  Utility/OrvUtility.h
  framework/afx.h framework/allocator.h framework/app.h framework/archive.h
  framework/collections.h framework/cstring.h framework/exceptions.h framework/file.h
  framework/ole_variant.h framework/tchar.h framework/window.h
  platform/core/automation.h platform/core/char_class.h platform/core/clock.h
  platform/core/code_page.h platform/core/error_codes.h platform/core/file_io.h
  platform/core/ip_types.h platform/core/last_error.h platform/core/memory.h
  platform/core/orv_export.h platform/core/path.h platform/core/unit_table.h
  platform/core/win_types.h
  platform/dates/date_format.h platform/dates/ole_date.h
  platform/files/attributes.h platform/files/file_lock.h platform/files/find_file.h platform/files/format_message.h
  platform/files/known_folders.h platform/files/module.h
  platform/files/shell_file_operation.h platform/files/string_resource.h
  platform/files/tree_removal.h
  platform/profile/append_file.h platform/profile/private_profile.h
  platform/registry/reg_exchange.h platform/registry/reg_file.h platform/registry/registry.h
  platform/system/adapters.h platform/system/dynamic_library.h platform/system/guid.h
  platform/system/host_lookup.h platform/system/system_info.h
  platform/system/window_tree.h)

foreach(header IN LISTS ORV_PUBLIC_HEADERS)
  get_filename_component(dir ${header} DIRECTORY)
  if(header STREQUAL "Utility/OrvUtility.h")
    set(dir "")
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${ORV_INCLUDE_DIR}/${dir}
          COMPONENT dev)
endforeach()
# The list for the export test and the header check.
list(TRANSFORM ORV_PUBLIC_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE abs_headers)
string(REPLACE ";" "\n" header_lines "${abs_headers}")
file(WRITE ${PROJECT_BINARY_DIR}/public_headers.txt "${header_lines}\n")

# Libraries.
set_target_properties(Utility PROPERTIES EXPORT_NAME Utility)
set_target_properties(OrvFramework PROPERTIES EXPORT_NAME Framework)
set_target_properties(OrvPlatform PROPERTIES EXPORT_NAME Platform)
foreach(t Utility OrvFramework OrvPlatform)
  target_include_directories(${t} INTERFACE $<INSTALL_INTERFACE:${ORV_INCLUDE_DIR}>)
  target_compile_features(${t} INTERFACE cxx_std_17)
endforeach()
install(TARGETS Utility OrvFramework OrvPlatform EXPORT OrvUtilityTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT dev)
install(EXPORT OrvUtilityTargets NAMESPACE Orv:: DESTINATION ${ORV_CMAKE_DIR} COMPONENT dev)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OrvUtilityConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrvUtilityConfig.cmake INSTALL_DESTINATION ${ORV_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvUtilityConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvUtilityConfig.cmake
              ${PROJECT_BINARY_DIR}/OrvUtilityConfigVersion.cmake
        DESTINATION ${ORV_CMAKE_DIR} COMPONENT dev)

# pkg-config: the prefix is derived from the file's own place, so the file is
# right wherever the tree is installed or unpacked.
set(ORV_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH ORV_PC_TO_PREFIX /root/${ORV_PC_DIR} /root)
string(REGEX REPLACE "/$" "" ORV_PC_TO_PREFIX "${ORV_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/orvutility.pc.in
               ${PROJECT_BINARY_DIR}/orvutility.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orvutility.pc DESTINATION ${ORV_PC_DIR} COMPONENT dev)

# The tool: its real executable and DiskID.dll in <libdir>/orvutil (the library
# loads DiskID.dll from the executable's folder), and <bindir>/orvutil a
# relative link to it. Outside the system prefixes the executables find the
# libraries through a relative RUNPATH.
if(TARGET orvutil)
  if(NOT CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
    set_target_properties(orvutil DiskID PROPERTIES INSTALL_RPATH "$ORIGIN/..")
    set_target_properties(Utility OrvFramework PROPERTIES INSTALL_RPATH "$ORIGIN")
  else()
    set_target_properties(orvutil DiskID PROPERTIES INSTALL_RPATH "")
  endif()
  install(TARGETS orvutil RUNTIME DESTINATION ${ORV_TOOL_DIR} COMPONENT tool)
  install(TARGETS DiskID LIBRARY DESTINATION ${ORV_TOOL_DIR} COMPONENT tool)
  file(RELATIVE_PATH tool_link /root/${CMAKE_INSTALL_BINDIR} /root/${ORV_TOOL_DIR}/orvutil)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/links)
  file(CREATE_LINK ${tool_link} ${PROJECT_BINARY_DIR}/links/orvutil SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/links/orvutil DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT tool)
endif()

include(OrvPackage)
