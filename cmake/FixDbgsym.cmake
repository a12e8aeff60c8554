# CPack post-build step for the debug-symbol package (.ddeb) of CMake 3.25, shaped the way
# Debian's own dbgsym packages are: md5sums with paths inside the package (CPack writes its
# staging paths), .debug files not executable and with compressed debug sections, and the
# documentation folder a link to the main package's (copyright and changelog live there).
foreach(_package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _package MATCHES "\\.ddeb$")
    continue()
  endif()
  set(_root ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-fixup)
  file(REMOVE_RECURSE ${_root})
  execute_process(COMMAND dpkg-deb -R ${_package} ${_root} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE _debug RELATIVE ${_root} ${_root}/usr/lib/debug/*.debug)
  set(_sums "")
  foreach(_file IN LISTS _debug)
    execute_process(COMMAND ${CPACK_LUMBO_OBJCOPY} --compress-debug-sections ${_root}/${_file}
                    COMMAND_ERROR_IS_FATAL ANY)
    file(CHMOD ${_root}/${_file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 ${_root}/${_file} _md5)
    string(APPEND _sums "${_md5}  ${_file}\n")
  endforeach()
  file(WRITE ${_root}/DEBIAN/md5sums "${_sums}")
  file(MAKE_DIRECTORY ${_root}/usr/share/doc)
  file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${_root}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${_root} ${_package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${_root})
endforeach()
