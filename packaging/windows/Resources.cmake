# The Windows resources of a program: its version (product, file
# description, copyright) and the application manifest.

# The four numbers of a version text MAJOR.MINOR[.PATCH[.TWEAK]] whose MINOR
# is a decimal fraction of one or two digits, counted in hundredths, so that
# the numbers sort as the versions do: "1.01" is 1.1.0.0, "1.1" and "1.10"
# are 1.10.0.0, "1.2" is 1.20.0.0. Any other text is an error.
function(tamvero_windows_version_numbers text out)
  if(NOT text MATCHES "^([0-9]+)\\.([0-9][0-9]?)(\\.([0-9]+))?(\\.([0-9]+))?$")
    message(FATAL_ERROR "version ${text}: not MAJOR.MINOR with one or two MINOR digits")
  endif()
  set(minor "${CMAKE_MATCH_2}")
  string(LENGTH "${minor}" digits)
  if(digits EQUAL 1)
    string(APPEND minor 0)
  endif()
  set(parts)
  foreach(part "${CMAKE_MATCH_1}" "${minor}" "${CMAKE_MATCH_4}" "${CMAKE_MATCH_6}")
    if(part STREQUAL "")
      set(part 0)
    endif()
    math(EXPR number "${part}")
    if(number GREATER 65535)
      message(FATAL_ERROR "version ${text}: ${number} does not fit a version resource's 16 bits")
    endif()
    list(APPEND parts ${number})
  endforeach()
  list(JOIN parts . quad)
  set(${out} ${quad} PARENT_SCOPE)
endfunction()

# Written for scripts/build-windows, whose installer carries the same numbers.
function(tamvero_windows_resources target description)
  tamvero_windows_version_numbers("${PROJECT_VERSION}" TAMVERO_VERSION_QUAD)
  string(REPLACE . , TAMVERO_VERSION_COMMAS "${TAMVERO_VERSION_QUAD}")
  file(WRITE ${CMAKE_BINARY_DIR}/windows-version-numbers.txt "${TAMVERO_VERSION_QUAD}\n")
  set(TAMVERO_RESOURCE_NAME ${target})
  set(TAMVERO_RESOURCE_FILE ${target}.exe)
  set(TAMVERO_RESOURCE_DESCRIPTION "${description}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(TAMVERO_RESOURCE_MANIFEST ${dir}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tamvero.manifest
                 ${TAMVERO_RESOURCE_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${dir}/version.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/version.rc)
  set_source_files_properties(${dir}/version.rc PROPERTIES OBJECT_DEPENDS ${TAMVERO_RESOURCE_MANIFEST})
endfunction()
