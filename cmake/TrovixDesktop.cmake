# Desktop integration: the desktop entry, the icon (the SVG and PNG sizes rendered from
# it), the AppStream metadata, the manual pages, the bash completion and the package's
# documentation files. Everything generated here is built by the target trovix_data.
include(GNUInstallDirs)

# The application id names the desktop entry, the icon and the metadata, and is the
# desktop file name the window program announces.
set(TROVIX_APP_ID org.trovix.Trovix)

set(trovix_data_src ${PROJECT_SOURCE_DIR}/data)
set(trovix_data_out ${PROJECT_BINARY_DIR}/data)
set(TROVIX_DESKTOP_FILE ${trovix_data_src}/${TROVIX_APP_ID}.desktop)
set(TROVIX_METAINFO_FILE ${trovix_data_out}/${TROVIX_APP_ID}.metainfo.xml)
set(TROVIX_MAN_PAGE_WINDOW ${trovix_data_out}/man/trovix.1)
set(TROVIX_MAN_PAGE_CLI ${trovix_data_out}/man/trovix-cli.1)
set(TROVIX_MAN_PAGES ${TROVIX_MAN_PAGE_WINDOW} ${TROVIX_MAN_PAGE_CLI})
set(TROVIX_BASH_COMPLETION ${trovix_data_src}/completions/trovix-cli)

find_program(TROVIX_RSVG_CONVERT rsvg-convert)
if(NOT TROVIX_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert renders the icon: install the Debian package librsvg2-bin "
                      "(scripts/setup does)")
endif()
find_program(TROVIX_GZIP gzip REQUIRED)

# The icon: drawn once as SVG, rendered to the usual sizes.
set(trovix_icon_svg ${trovix_data_src}/icons/${TROVIX_APP_ID}.svg)
set(TROVIX_ICON_SIZES 16 22 24 32 48 64 128 256)
set(TROVIX_ICON_PNGS)
foreach(size IN LISTS TROVIX_ICON_SIZES)
  set(dir ${trovix_data_out}/icons/${size}x${size})
  set(png ${dir}/${TROVIX_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${TROVIX_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${trovix_icon_svg}
    DEPENDS ${trovix_icon_svg}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
  list(APPEND TROVIX_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${trovix_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Texts that carry the version.
configure_file(${trovix_data_src}/${TROVIX_APP_ID}.metainfo.xml.in ${TROVIX_METAINFO_FILE} @ONLY)
foreach(page IN LISTS TROVIX_MAN_PAGES)
  get_filename_component(name ${page} NAME)
  configure_file(${trovix_data_src}/man/${name}.in ${page} @ONLY)
endforeach()
configure_file(${trovix_data_src}/doc/changelog ${trovix_data_out}/doc/changelog COPYONLY)

# Manual pages and the changelog are installed compressed, without a time stamp in the
# gzip header so that the same sources give the same package.
set(trovix_gzipped)
foreach(file IN LISTS TROVIX_MAN_PAGES ITEMS ${trovix_data_out}/doc/changelog)
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND ${TROVIX_GZIP} -9 -n -k -f ${file}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND trovix_gzipped ${file}.gz)
endforeach()

add_custom_target(trovix_data ALL DEPENDS ${TROVIX_ICON_PNGS} ${trovix_gzipped})

install(FILES ${TROVIX_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TROVIX_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${trovix_data_out}/man/trovix.1.gz ${trovix_data_out}/man/trovix-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TROVIX_BASH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${trovix_data_src}/doc/copyright ${trovix_data_out}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
