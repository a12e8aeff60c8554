# Warnings for our own targets. LUMBO_WERROR turns them into errors (the test command sets it,
# so a warning fails CI). Sanitizer builds keep the warnings but not the errors: the
# instrumentation makes GCC report uninitialised values inside libstdc++ (std::regex, std::function)
# that the plain build does not have, so those builds would fail on code that is not ours.
option(LUMBO_WERROR "Treat compiler warnings as errors" OFF)
function(lumbo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(LUMBO_WERROR AND LUMBO_SANITIZE STREQUAL "")
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
