# Install rules of the executables and the documents every package carries;
# the data files' rules are in data/CMakeLists.txt. Every rule names the
# component (the Debian package) it belongs to.

if(TARGET tessellink)
  install(TARGETS tessellink RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tessellink)
endif()
install(TARGETS tessellink-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tessellink)

if(TARGET tessellink-accountd)
  # A daemon that administrators start: sbin, manual section 8. Every path is
  # relative to the prefix, so any build tree can make the packages.
  install(TARGETS tessellink-accountd RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT accountd)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/accountd/tessellink-accountd.service
          DESTINATION lib/systemd/system COMPONENT accountd)
  # The maintainer scripts copy it to /etc/default when it is not there yet.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/accountd/tessellink-accountd.default
          DESTINATION ${CMAKE_INSTALL_DATADIR}/tessellink-accountd RENAME default COMPONENT accountd)
endif()

# Debian wants the copyright and a compressed changelog in each package's own
# documentation folder; gzip -n keeps the file the same from build to build.
set(TESSELLINK_PACKAGE_COMPONENTS tessellink accountd)
set(TESSELLINK_PACKAGE_NAMES tessellink tessellink-accountd)
set(tessellink_packaging_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${tessellink_packaging_dir}/changelog.in @ONLY)
find_program(TESSELLINK_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${tessellink_packaging_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${tessellink_packaging_dir}/changelog.in ${tessellink_packaging_dir}/changelog
  COMMAND ${TESSELLINK_GZIP} -9nf ${tessellink_packaging_dir}/changelog
  DEPENDS ${tessellink_packaging_dir}/changelog.in
  VERBATIM)
add_custom_target(tessellink_changelog ALL DEPENDS ${tessellink_packaging_dir}/changelog.gz)
foreach(component package IN ZIP_LISTS TESSELLINK_PACKAGE_COMPONENTS TESSELLINK_PACKAGE_NAMES)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${tessellink_packaging_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
