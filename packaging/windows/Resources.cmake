# The Windows resources of a program: its version (product, file
# description, copyright) and the application manifest. The numeric version
# is project(VERSION)'s parts, each as a number ("1.01" is 1.1.0.0).
function(tamvero_windows_resources target description)
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      set(n_${part} 0)
    else()
      math(EXPR n_${part} "${PROJECT_VERSION_${part}}")
    endif()
  endforeach()
  set(TAMVERO_VERSION_COMMAS "${n_MAJOR},${n_MINOR},${n_PATCH},${n_TWEAK}")
  set(TAMVERO_VERSION_QUAD "${n_MAJOR}.${n_MINOR}.${n_PATCH}.${n_TWEAK}")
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
