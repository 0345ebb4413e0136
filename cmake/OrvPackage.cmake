# Debian packages through CPack: one package per install component.
#   liborvutility1     runtime: libUtility.so.1, libOrvFramework.so.1, libOrvPlatform.so.1
#   liborvutility-dev  development files
#   orvutil            the command-line tool
# Dependencies on other packages are computed by dpkg-shlibdeps; the packages of
# this build depend on each other at the exact version. Build them from a tree
# configured with CMAKE_INSTALL_PREFIX=/usr, so the libraries go to the
# multiarch folder.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tool)
set(CPACK_PACKAGE_NAME orvutility)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Utility developers")
set(CPACK_PACKAGE_CONTACT "Utility developers <utility@orv-suite.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool's own libraries are found in this build tree; the dependency on
# their package is the exact-version one below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${PROJECT_BINARY_DIR}/Utility ${PROJECT_BINARY_DIR}/framework ${PROJECT_BINARY_DIR}/platform)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE orvutility)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orv-suite.example/utility")

set(deb_version "${PROJECT_VERSION}-1")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liborvutility1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The libraries go to the multiarch folder: the linker cache is refreshed by
# the ldconfig trigger, so the maintainer scripts have nothing to do.
foreach(f triggers postinst postrm)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/liborvutility1.${f}
                 ${PROJECT_BINARY_DIR}/package-control/${f} COPYONLY)
  list(APPEND runtime_control ${PROJECT_BINARY_DIR}/package-control/${f})
endforeach()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${runtime_control})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Utility library of the controller engineering suite\n\
Shared libraries that the programs of the controller engineering suite load:\n\
text encodings, typed controller values and their text, bits and digits,\n\
names and keywords, settings files, a registry store, a track log, a clock,\n\
folders, MD5 checksums, IPv4 addresses and machine identity.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME liborvutility-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "liborvutility1 (= ${deb_version})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Utility library of the controller engineering suite (development files)\n\
Headers (OrvUtility.h and the framework and platform headers it uses), the\n\
CMake package and the pkg-config file for building programs against the\n\
Utility library.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME orvutil)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "liborvutility1 (= ${deb_version})")
set(CPACK_COMPONENT_TOOL_DESCRIPTION
  "command-line tool over the Utility library\n\
orvutil makes the operations of the Utility library available from the\n\
shell: MD5 digests and the checksum trailer of data files, object names and\n\
keywords, controller values, settings files, the registry store, track logs,\n\
folders, IPv4 addresses and machine identity.")

# Copyright and changelog files of every package, and lintian overrides.
set(doc_stage ${PROJECT_BINARY_DIR}/package-docs)
file(MAKE_DIRECTORY ${doc_stage})
foreach(component runtime dev tool)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  # Debian wants the changelog compressed, without a time stamp in the header.
  set(changelog ${doc_stage}/${package}/changelog.Debian.gz)
  file(MAKE_DIRECTORY ${doc_stage}/${package})
  execute_process(
    COMMAND sh -c "sed 's/@PACKAGE@/${package}/' '${PROJECT_SOURCE_DIR}/packaging/changelog' | gzip -n -9 > '${changelog}'"
    RESULT_VARIABLE gzip_result)
  if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "cannot compress the changelog for ${package}")
  endif()
  install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          COMPONENT ${component})
  if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/${package}.lintian-overrides)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/${package}.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
            COMPONENT ${component})
  endif()
endforeach()

include(CPack)
