# The program's fonts are generated at build time from the system's Noto and Roboto files
# (fonts-noto-core, fonts-roboto-unhinted, python3-fonttools), so no binary font is committed.
# Sets LUMBO_FONT_FILES for the resource list: fn.ttf, fb.ttf ("vxfont" regular and bold, Latin
# and Arabic script, icon glyphs U+E000-U+E004 in the bold) and ft.ttf (Roboto Thin).
set(LUMBO_NOTO_DIR "/usr/share/fonts/truetype/noto" CACHE PATH "Folder holding NotoSans*.ttf")
set(LUMBO_ROBOTO_THIN "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Thin.ttf"
    CACHE FILEPATH "Roboto Thin font file")
find_program(LUMBO_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)

set(_font_dir ${CMAKE_CURRENT_BINARY_DIR}/fonts)
set(LUMBO_FONT_FILES ${_font_dir}/fn.ttf ${_font_dir}/fb.ttf ${_font_dir}/ft.ttf)
add_custom_command(OUTPUT ${LUMBO_FONT_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_font_dir}
  COMMAND ${LUMBO_FONT_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/make_fonts.py
          ${_font_dir} ${LUMBO_NOTO_DIR} ${LUMBO_ROBOTO_THIN}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_fonts.py
          ${LUMBO_NOTO_DIR}/NotoSans-Regular.ttf ${LUMBO_NOTO_DIR}/NotoSansArabic-Regular.ttf
          ${LUMBO_NOTO_DIR}/NotoSans-Bold.ttf ${LUMBO_NOTO_DIR}/NotoSansArabic-Bold.ttf
          ${LUMBO_ROBOTO_THIN}
  COMMENT "Generating fonts fn.ttf, fb.ttf, ft.ttf"
  VERBATIM)
