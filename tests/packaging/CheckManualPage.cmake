# cmake -DGROFF=groff -DPAGE=tamvero.1 -P CheckManualPage.cmake
# Renders the page as man does for an ASCII terminal and for a UTF-8 one
# (no bold or underline by overstriking, so the words can be found): no
# warning in either, the captions in Latin letters in the first (their usual
# transliteration, written out here by hand) and as they are in the second.
if(NOT GROFF)
  message(FATAL_ERROR "groff is not installed (Debian's groff-base, which scripts/run-tests installs)")
endif()
foreach(device ascii utf8)
  execute_process(COMMAND ${GROFF} -man -T${device} -ww -P-cbou ${PAGE}
    OUTPUT_VARIABLE text_${device} ERROR_VARIABLE warnings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff -T${device} ${PAGE}: status ${status}\n${warnings}")
  endif()
endforeach()
foreach(word Otkrytka Logotip Oboi Menyu Tsvet)
  string(FIND "${text_ascii}" "${word}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the ASCII rendering has no \"${word}\":\n${text_ascii}")
  endif()
endforeach()
foreach(word Открытка Логотип Обои Меню Цвет)
  string(FIND "${text_utf8}" "${word}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the UTF-8 rendering has no \"${word}\":\n${text_utf8}")
  endif()
endforeach()
