# LUMBO_SANITIZE=address builds everything with AddressSanitizer + UndefinedBehaviorSanitizer,
# LUMBO_SANITIZE=thread with ThreadSanitizer. Applied globally so the core library, the tests and
# the tools agree on the runtime.
if(LUMBO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(LUMBO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT LUMBO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "LUMBO_SANITIZE must be empty, 'address' or 'thread'")
endif()
