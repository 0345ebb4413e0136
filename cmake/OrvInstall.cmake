# Installation: headers, the three shared libraries (versioned, with SONAME),
# the tool and the identification library beside it, a CMake package
# (find_package(OrvUtility), targets Orv::Utility, Orv::Framework, Orv::Platform),
# the pkg-config file orvutility.pc, and a Debian package through CPack.
include(CMakePackageConfigHelpers)

set(ORV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrvUtility)

set_target_properties(Utility PROPERTIES EXPORT_NAME Utility INSTALL_RPATH "$ORIGIN")
set_target_properties(OrvFramework PROPERTIES EXPORT_NAME Framework INSTALL_RPATH "$ORIGIN")
set_target_properties(OrvPlatform PROPERTIES EXPORT_NAME Platform)
foreach(t Utility OrvFramework OrvPlatform)
  target_include_directories(${t} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${t} INTERFACE cxx_std_20)
endforeach()

install(TARGETS Utility OrvFramework OrvPlatform EXPORT OrvUtilityTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(EXPORT OrvUtilityTargets NAMESPACE Orv:: DESTINATION ${ORV_CMAKE_DIR})

# Public headers: the library's, the framework's and the platform's, less test support.
install(FILES Utility/OrvUtility.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
file(GLOB framework_headers ${PROJECT_SOURCE_DIR}/framework/*.h)
list(FILTER framework_headers EXCLUDE REGEX "_printer\\.h$")
install(FILES ${framework_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/framework)
file(GLOB platform_dirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/platform/*)
foreach(dir IN LISTS platform_dirs)
  if(IS_DIRECTORY ${dir})
    get_filename_component(name ${dir} NAME)
    file(GLOB headers ${dir}/*.h)
    install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/platform/${name})
  endif()
endforeach()

if(TARGET orvutil)
  install(TARGETS orvutil RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET DiskID)
  # Loaded from the executable's folder, so it goes beside the tool.
  install(TARGETS DiskID LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OrvUtilityConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrvUtilityConfig.cmake INSTALL_DESTINATION ${ORV_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvUtilityConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvUtilityConfig.cmake
              ${PROJECT_BINARY_DIR}/OrvUtilityConfigVersion.cmake
        DESTINATION ${ORV_CMAKE_DIR})

configure_file(${PROJECT_SOURCE_DIR}/cmake/orvutility.pc.in
               ${PROJECT_BINARY_DIR}/orvutility.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orvutility.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvutility)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Utility developers <utility@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Utility library of the controller engineering suite, and the orvutil tool")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libicu72, libsqlite3-0, libstdc++6, libc6")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
