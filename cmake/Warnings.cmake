# Warnings for our own targets. LUMBO_WERROR turns them into errors (the test command sets it,
# so a warning fails CI).
option(LUMBO_WERROR "Treat compiler warnings as errors" OFF)
function(lumbo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(LUMBO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
