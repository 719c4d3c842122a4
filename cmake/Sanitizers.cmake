# TAMVERO_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer (clang or
# gcc). The flags live on one interface library, tamvero_sanitizers, not on the
# directory: each GUI-free layer (messages, halftone, picturefiles,
# phonefiles, drawing) links it PUBLIC, so every program built on them is
# compiled with the checks and linked with their runtime. A target that uses no layer links it itself.
add_library(tamvero_sanitizers INTERFACE)
if(TAMVERO_SANITIZE)
  set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(tamvero_sanitizers INTERFACE ${flags})
  target_link_options(tamvero_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
