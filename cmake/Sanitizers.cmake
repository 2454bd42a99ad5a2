# The options of a sanitizer build. Undefined behaviour stops the program: a report
# that only prints passes every script that judges a run by its exit status.
function(qz_sanitize sanitizers)
  add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${sanitizers})
  if(sanitizers MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
    add_link_options(-fno-sanitize-recover=undefined)
  endif()
endfunction()
