# The Debian package: `cmake --build build --target package` (or scripts/package) writes
# quillstow_<version>_<architecture>.deb into build/, holding everything `cmake --install` installs, under
# /usr. Its library dependencies are computed by dpkg-shlibdeps.
set(QUILLSTOW_PACKAGE_MAINTAINER "Quillstow maintainers <maintainers@quillstow.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillstow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quillstow)
set(CPACK_PACKAGE_CONTACT ${QUILLSTOW_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop backup tool that mirrors folders on a schedule")
# One string, its lines as the control file shows them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quillstow keeps a list of backup items, each a source folder, a target\n"
    "folder and a schedule. It stays resident, mirrors each source tree into\n"
    "its target when it is due, logs every step, packs changed backups into\n"
    "dated zip archives and fetches signed updates.\n"
    "\n"
    "The command quillstow-run runs and manages the same backups without a\n"
    "window, for servers, scripts, cron and the systemd user unit it ships.")
# Installed with DESTDIR into the staging folder and the prefix /usr, so that files configured at install
# time (the desktop entry's Exec) name /usr, not the staging folder or the build's own prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, so dpkg-shlibdeps cannot see them; without one the desktop
# program cannot open a window. CPack adds the computed libraries to this.
if(TARGET quillstow)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
