# Debian packages from one CPack run (scripts/package): "tessellink" (the
# desktop program, the command-line tool and their files) and
# "tessellink-accountd" (the account service). One component per package.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessellink)
set(CPACK_PACKAGE_VENDOR "Tessellink")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tessellink maintainers <maintainers@users.noreply.c-seed-7a2e763a.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${TESSELLINK_PACKAGE_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Descriptions: the synopsis line, then the paragraphs; CPack indents them.
# Library dependencies come from dpkg-shlibdeps on the packaged executables.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_TESSELLINK_PACKAGE_NAME tessellink)
set(CPACK_DEBIAN_TESSELLINK_PACKAGE_SECTION web)
# xdg-open opens the help pages and links; xdg-settings names the default browser.
set(CPACK_DEBIAN_TESSELLINK_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_COMPONENT_TESSELLINK_DESCRIPTION
"bookmark manager that keeps your bookmarks in one XBEL file
Tessellink keeps one user's web bookmarks in an XBEL file and builds around
it: a folder tree, tags, a tag cloud, bundles, hot and recent bookmarks,
search, duplicate and dead-link checks, import from and export to the
browsers' bookmark stores, synchronisation with an online copy, and a
browser add-on and hotkeys that capture the page being shown.
.
This package holds the desktop program, the command-line tool
tessellink-cli and the browser add-on.")
set(CPACK_DEBIAN_TESSELLINK_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/tessellink/postinst
    ${PROJECT_SOURCE_DIR}/packaging/tessellink/postrm)

set(CPACK_DEBIAN_ACCOUNTD_PACKAGE_NAME tessellink-accountd)
set(CPACK_DEBIAN_ACCOUNTD_PACKAGE_SECTION net)
# The maintainer scripts make the service's system user.
set(CPACK_DEBIAN_ACCOUNTD_PACKAGE_DEPENDS "adduser")
set(CPACK_COMPONENT_ACCOUNTD_DESCRIPTION
"account service for Tessellink's synchronisation
tessellink-accountd registers users, checks their passwords and signs their
storage requests, so that Tessellink can keep an online copy of a bookmark
file in S3-compatible storage without handing out the storage key.
.
This package runs it as a systemd service under its own system user.")
set(CPACK_DEBIAN_ACCOUNTD_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/accountd/postinst
    ${PROJECT_SOURCE_DIR}/packaging/accountd/prerm
    ${PROJECT_SOURCE_DIR}/packaging/accountd/postrm)

include(CPack)
