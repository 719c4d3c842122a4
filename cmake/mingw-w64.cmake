# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# threads flavour, which has std::thread and std::mutex). Used for the
# project and for the Qt that scripts/build-windows builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMVERO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAMVERO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMVERO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMVERO_MINGW_TRIPLE}-windres)

# Headers and libraries only from the target's root (and the prefixes given
# in CMAKE_PREFIX_PATH, such as the cross-built Qt); programs from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TAMVERO_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run through wine.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TAMVERO_WINE NAMES wine wine64)
  if(TAMVERO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TAMVERO_WINE})
  endif()
endif()
