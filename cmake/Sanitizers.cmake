# The options of a sanitizer build. Undefined behaviour stops the program: a report
# that only prints passes every script that judges a run by its exit status.
function(qz_sanitize sanitizers)
  add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${sanitizers})
  if(sanitizers MATCHES "undefined")
    # GCC leaves a float too large for its int out of "undefined" (clang has it in):
    # values from games and savegames reach such conversions.
    add_compile_options(-fsanitize=float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow)
    add_link_options(-fsanitize=float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow)
  endif()
endfunction()
