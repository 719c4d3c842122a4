# The editor's artwork: desktop entry and icons for `cmake --install`, and the
# optional program that redraws the artwork (-DTAMVERO_ARTWORK=ON, then build
# the target `artwork`; see README.md beside this file).

set(_tamvero_resources ${CMAKE_CURRENT_LIST_DIR})

install(FILES ${_tamvero_resources}/tamvero.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(_size 16 24 32 48 64 128 256)
  install(FILES ${_tamvero_resources}/icons/tamvero-${_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
          RENAME tamvero.png)
endforeach()

option(TAMVERO_ARTWORK "Build make_artwork, which redraws the handset picture and the icons" OFF)
if(TAMVERO_ARTWORK)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(make_artwork ${_tamvero_resources}/make_artwork.cpp)
  target_link_libraries(make_artwork PRIVATE Qt6::Gui)
  tamvero_warnings(make_artwork)
  # Writes into the source tree: the artwork is kept in the repository.
  add_custom_target(artwork
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:make_artwork> ${_tamvero_resources}
    DEPENDS make_artwork
    COMMENT "Redrawing handset.bmp and icons/ in ${_tamvero_resources}"
    VERBATIM)
endif()
