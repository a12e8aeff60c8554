# Per-publisher build configuration. Every value is a cache variable, so a publisher's build
# overrides it with -D on the cmake command line; all of them end up in one generated header,
# build_config.h. Hosts and the download domain may carry a ":port".
set(LUMBO_PUBLISHER_ID      "5f3c0a1b2c3d4e5f60718293" CACHE STRING "Publisher identifier, 24 hex digits")
set(LUMBO_PUBLISHER_HOST    "www.lumbo.localhost:8480" CACHE STRING "Publisher's site host (help site)")
set(LUMBO_APP_HOST          "app.lumbo.localhost:8480" CACHE STRING "Application server host")
set(LUMBO_DOWNLOAD_DOMAIN   "lumbo.localhost:8480"     CACHE STRING "Download servers' domain (hosts are dlN.<domain>)")
set(LUMBO_VENDOR_HOST       "vendor.lumbo.localhost:8480" CACHE STRING "Vendor's site host (support page)")
set(LUMBO_DEFAULT_LANGUAGE  "fa"                       CACHE STRING "Language preselected in the language dialog")
set(LUMBO_LANGUAGES         "English&Farsi"            CACHE STRING "Offered interface languages joined by &")

set(LUMBO_COLOR_ACCENT            "#00a693" CACHE STRING "")
set(LUMBO_COLOR_SIDE              "#033043" CACHE STRING "")
set(LUMBO_COLOR_HEADING           "#FFF"    CACHE STRING "")
set(LUMBO_COLOR_TEXT              "#FFF"    CACHE STRING "")
set(LUMBO_COLOR_CURRENT_ITEM      "#fe7337" CACHE STRING "")
set(LUMBO_COLOR_CURRENT_ITEM_TEXT "#FFF"    CACHE STRING "")
set(LUMBO_COLOR_SUBMIT            "#0099cc" CACHE STRING "")
set(LUMBO_COLOR_RESET             "#707eff" CACHE STRING "")
set(LUMBO_COLOR_HANDLE_START      "#d5e8e4" CACHE STRING "")
set(LUMBO_COLOR_HANDLE_END        "#51b1a1" CACHE STRING "")
set(LUMBO_COLOR_LINK              "#FF0"    CACHE STRING "")
set(LUMBO_ARROW_VARIANT           "w"       CACHE STRING "Outline arrows: w (light) or b (dark)")

if(NOT LUMBO_PUBLISHER_ID MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "LUMBO_PUBLISHER_ID must be 24 hexadecimal digits")
endif()
string(LENGTH "${LUMBO_PUBLISHER_ID}" _len)
if(NOT _len EQUAL 24)
  message(FATAL_ERROR "LUMBO_PUBLISHER_ID must be 24 hexadecimal digits")
endif()

set(LUMBO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_config.h.in ${LUMBO_GENERATED_DIR}/build_config.h @ONLY)
