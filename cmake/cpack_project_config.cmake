# Read by cpack whenever it makes a package of this build (CPACK_PROJECT_CONFIG_FILE).
#
# Every time in a package (its files', its archive members') is SOURCE_DATE_EPOCH, which cpack
# honours: as whoever builds the package sets it, else the time of the commit checked out, so that
# two builds of one commit give the same package byte for byte.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_KORVAL_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_result ERROR_QUIET)
  if(git_result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  else()
    message(WARNING "No commit time in ${CPACK_KORVAL_SOURCE_DIR} and no SOURCE_DATE_EPOCH: "
                    "the package's times are the files' own")
  endif()
endif()
# A cross build's Debian package (arm64): dpkg-shlibdeps searches the target architecture's
# library directories and names its packages when DEB_HOST_ARCH names it.
if(CPACK_KORVAL_DEB_HOST_ARCH)
  set(ENV{DEB_HOST_ARCH} ${CPACK_KORVAL_DEB_HOST_ARCH})
endif()
