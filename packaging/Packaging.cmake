# What makes the editor a package of its desktop: the AppStream entry, the
# manual pages, the copyright and changelog (installed by `cmake --install`
# too), and CPack's Debian package (scripts/package-deb builds and checks it).

set(_tamvero_packaging ${CMAKE_CURRENT_LIST_DIR})
set(_tamvero_generated ${CMAKE_BINARY_DIR}/packaging)
set(_tamvero_docdir ${CMAKE_INSTALL_DATADIR}/doc/tamvero)

configure_file(${_tamvero_packaging}/org.tamvero.Tamvero.metainfo.xml.in
               ${_tamvero_generated}/org.tamvero.Tamvero.metainfo.xml @ONLY)
install(FILES ${_tamvero_generated}/org.tamvero.Tamvero.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog are installed compressed, as Debian's policy
# asks; -n keeps the time stamp out, so the same sources give the same bytes.
find_program(TAMVERO_GZIP gzip REQUIRED)
function(tamvero_gzip source target_name)
  get_filename_component(_name ${source} NAME)
  add_custom_command(OUTPUT ${_tamvero_generated}/${_name}.gz
    COMMAND ${TAMVERO_GZIP} -9nc ${source} > ${_tamvero_generated}/${_name}.gz
    DEPENDS ${source} VERBATIM)
  add_custom_target(${target_name} ALL DEPENDS ${_tamvero_generated}/${_name}.gz)
endfunction()

# The pages are written in UTF-8 and installed in ASCII, their other
# characters as groff escapes with a Latin fallback: see EscapeManPage.cmake.
function(tamvero_escape_manpage source page)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${page}
            -P ${_tamvero_packaging}/EscapeManPage.cmake
    DEPENDS ${source} ${_tamvero_packaging}/EscapeManPage.cmake VERBATIM)
endfunction()

configure_file(${_tamvero_packaging}/tamvero.1.in ${_tamvero_generated}/tamvero.1.utf8 @ONLY)
tamvero_escape_manpage(${_tamvero_generated}/tamvero.1.utf8 ${_tamvero_generated}/tamvero.1)
tamvero_gzip(${_tamvero_generated}/tamvero.1 tamvero_manpage)
install(FILES ${_tamvero_generated}/tamvero.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# tamvero-convert's page is made from its --help, so it cannot fall behind the
# options. help2man is needed only to build it (scripts/package-deb asks for it).
option(TAMVERO_MANPAGES "Make tamvero-convert.1 from --help with help2man" OFF)
if(TAMVERO_MANPAGES)
  find_program(TAMVERO_HELP2MAN help2man REQUIRED)
  add_custom_command(OUTPUT ${_tamvero_generated}/tamvero-convert.1.utf8
    COMMAND ${TAMVERO_HELP2MAN} --no-info --no-discard-stderr
            --version-string=${PROJECT_VERSION} --section=1
            --include=${_tamvero_packaging}/tamvero-convert.h2m
            --output=${_tamvero_generated}/tamvero-convert.1.utf8 $<TARGET_FILE:tamvero-convert>
    DEPENDS tamvero-convert ${_tamvero_packaging}/tamvero-convert.h2m VERBATIM)
  tamvero_escape_manpage(${_tamvero_generated}/tamvero-convert.1.utf8
                         ${_tamvero_generated}/tamvero-convert.1)
  tamvero_gzip(${_tamvero_generated}/tamvero-convert.1 tamvero_convert_manpage)
  install(FILES ${_tamvero_generated}/tamvero-convert.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

configure_file(${_tamvero_packaging}/changelog.in ${_tamvero_generated}/changelog @ONLY)
tamvero_gzip(${_tamvero_generated}/changelog tamvero_changelog)
install(FILES ${_tamvero_packaging}/copyright ${_tamvero_generated}/changelog.gz
        DESTINATION ${_tamvero_docdir})

# The Debian package. Run-time libraries come from the binaries
# (dpkg-shlibdeps); what they load by name at run time is listed by hand: Qt's
# platform plugins (xcb) and the window's font.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamvero)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tamvero developers")
set(CPACK_PACKAGE_CONTACT "The Tamvero developers <developers@tamvero.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture editor for the LG B1300 handset")
# The extended description; CPack puts the summary before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Draw one-bit pictures for the LG B1300 mobile handset with the mouse, or
import them from BMP files, and save them byte for byte in the handset's
four file layouts: picture message, operator logo, wallpaper and menu
picture. Includes tamvero-convert, which does the same on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wine")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)
include(CPack)
