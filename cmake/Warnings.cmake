# Warnings are errors everywhere; one place decides which.
function(tamvero_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
    -Wconversion -Wsign-conversion
    -Werror)
endfunction()
