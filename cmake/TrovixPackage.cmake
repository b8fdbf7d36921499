# The Debian package, made by CPack: `cpack -G DEB` in a build tree (scripts/package
# does it for a Release build).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trovix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvel")
set(CPACK_PACKAGE_CONTACT "Orvel <trovix@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and replace a text in the files of a folder")
# The long description, one paragraph per block, lines under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION [=[
Trovix finds a text in every file of a folder whose name matches a
pattern such as *.htm, optionally in all subfolders as well and without
regard to case, and can replace every occurrence with another text,
rewriting the files in place. A rewritten file is replaced in one step,
so it always holds either its old or its new content.

A run writes an activity log that names each file holding the text,
reports the files that could not be read or rewritten and sums up how
often the text was found. The window program, trovix, saves and prints
the log and previews a file with every occurrence marked. The
command-line runner, trovix-cli, does the same work without a window.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Depends: the libraries the programs link, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
