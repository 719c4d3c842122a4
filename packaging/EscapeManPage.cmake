# cmake -DINPUT=page.utf8 -DOUTPUT=page -P EscapeManPage.cmake
#
# Writes a UTF-8 manual page as plain ASCII: every other character becomes
# groff's \[uXXXX], so the page no longer depends on man finding its
# encoding. A terminal in the C locale (no LANG, as on a fresh system) gets
# groff's ASCII device, which has no Cyrillic letters and would drop them
# with a warning each: for the letters the page uses, a fallback (.fchar,
# used only where the device lacks the glyph) gives their Latin
# transliteration, so "Обои" reads "Oboi" there and stays "Обои" in a UTF-8
# locale.

# groff's name of a character: at least four upper-case hexadecimal digits.
function(_glyph_digits code out)
  math(EXPR hex "${code}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex}" 2 -1 hex)
  string(TOUPPER "${hex}" hex)
  string(LENGTH "${hex}" digits)
  if(digits LESS 4)
    math(EXPR pad "4 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    set(hex "${zeros}${hex}")
  endif()
  set(${out} ${hex} PARENT_SCOPE)
endfunction()

# The Russian letters as the handset's captions use them, transliterated.
set(_latin_0410 A)   # А
set(_latin_0411 B)   # Б
set(_latin_0412 V)   # В
set(_latin_0413 G)   # Г
set(_latin_0414 D)   # Д
set(_latin_0415 E)   # Е
set(_latin_0416 Zh)  # Ж
set(_latin_0417 Z)   # З
set(_latin_0418 I)   # И
set(_latin_0419 Y)   # Й
set(_latin_041A K)   # К
set(_latin_041B L)   # Л
set(_latin_041C M)   # М
set(_latin_041D N)   # Н
set(_latin_041E O)   # О
set(_latin_041F P)   # П
set(_latin_0420 R)   # Р
set(_latin_0421 S)   # С
set(_latin_0422 T)   # Т
set(_latin_0423 U)   # У
set(_latin_0424 F)   # Ф
set(_latin_0425 Kh)  # Х
set(_latin_0426 Ts)  # Ц
set(_latin_0427 Ch)  # Ч
set(_latin_0428 Sh)  # Ш
set(_latin_0429 Shch)  # Щ
set(_latin_042B Y)   # Ы
set(_latin_042D E)   # Э
set(_latin_042E Yu)  # Ю
set(_latin_042F Ya)  # Я
set(_latin_0401 Yo)  # Ё
set(_lower a b v g d e zh z i y k l m n o p r s t u f kh ts ch sh shch - y - e yu ya)
# The small letters, U+0430 to U+044F, follow the capitals' order; the hard
# and soft signs (ъ, ь) have no letter of their own.
set(_code 1072)
foreach(_letter IN LISTS _lower)
  _glyph_digits(${_code} _hex)
  if(NOT _letter STREQUAL "-")
    set(_latin_${_hex} ${_letter})
  endif()
  math(EXPR _code "${_code} + 1")
endforeach()
set(_latin_0451 yo)  # ё

file(READ "${INPUT}" _bytes HEX)
string(LENGTH "${_bytes}" _length)
set(_text "")
set(_used "")
set(_at 0)
while(_at LESS _length)
  string(SUBSTRING "${_bytes}" ${_at} 2 _byte)
  math(EXPR _value "0x${_byte}")
  math(EXPR _at "${_at} + 2")
  if(_value LESS 128)
    string(ASCII ${_value} _char)
    string(APPEND _text "${_char}")
    continue()
  endif()
  # The lead byte says how many continuation bytes follow, and its own bits.
  if(_value GREATER_EQUAL 240)
    set(_more 3)
    math(EXPR _code "${_value} & 7")
  elseif(_value GREATER_EQUAL 224)
    set(_more 2)
    math(EXPR _code "${_value} & 15")
  elseif(_value GREATER_EQUAL 192)
    set(_more 1)
    math(EXPR _code "${_value} & 31")
  else()
    message(FATAL_ERROR "${INPUT}: not UTF-8 (byte ${_byte} at ${_at})")
  endif()
  foreach(_unused RANGE 1 ${_more})
    string(SUBSTRING "${_bytes}" ${_at} 2 _byte)
    math(EXPR _at "${_at} + 2")
    math(EXPR _code "(${_code} << 6) | (0x${_byte} & 63)")
  endforeach()
  _glyph_digits(${_code} _hex)
  string(APPEND _text "\\[u${_hex}]")
  list(APPEND _used ${_hex})
endwhile()

# The fallbacks, before the page's title line, for the letters it uses.
list(REMOVE_DUPLICATES _used)
list(SORT _used)
set(_fallbacks "")
foreach(_hex IN LISTS _used)
  if(DEFINED _latin_${_hex})
    string(APPEND _fallbacks ".fchar \\[u${_hex}] ${_latin_${_hex}}\n")
  endif()
endforeach()
if(_fallbacks)
  string(FIND "${_text}" "\n.TH " _title)
  if(_title LESS 0)
    message(FATAL_ERROR "${INPUT}: no .TH line")
  endif()
  math(EXPR _title "${_title} + 1")
  string(SUBSTRING "${_text}" 0 ${_title} _head)
  string(SUBSTRING "${_text}" ${_title} -1 _tail)
  set(_text "${_head}.\\\" Latin letters where the output device has no Cyrillic ones\n${_fallbacks}${_tail}")
endif()
file(WRITE "${OUTPUT}" "${_text}")
