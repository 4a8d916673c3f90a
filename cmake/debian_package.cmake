# Installation on Linux (cmake --install, and the Debian package, which cpack makes from the same
# installation under /usr): the two programs, their manual pages, the README, the schemas, the
# copyright notice, the changelog, the sample BBS and the cron and systemd examples.
include(GNUInstallDirs)
install(TARGETS korval korcolor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The package's maintainer: whoever builds the package names themselves
# (cmake -DKORVAL_PACKAGE_MAINTAINER="Name <address>"); the default is a placeholder whose
# address is plainly none (.invalid), in the form Debian's tools accept.
set(KORVAL_PACKAGE_MAINTAINER "KORVAL maintainers <maintainers@korval.invalid>" CACHE STRING
    "The Debian package's Maintainer field: Name <address>")

# The manual pages are installed compressed, as Debian requires (gzip -9n: no name or time stamp,
# so the same page gives the same bytes); man reads them as they are.
set(man_pages)
foreach(page korval.1 korcolor.1)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/docs/${page} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND man_pages ${compressed})
endforeach()
# The changelog: NEWS.md as a Debian changelog, under the name Debian gives the changelog of a
# package that is its own upstream (a version without a Debian revision). Its newest release
# is this version, which the package's changelog must name.
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS.md newest_release REGEX "^## " LIMIT_COUNT 1)
if(NOT newest_release MATCHES "^## ${PROJECT_VERSION} \\(")
  message(FATAL_ERROR "NEWS.md's newest release is \"${newest_release}\", not ${PROJECT_VERSION}")
endif()
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/doc
  COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS.md -DMAINTAINER=${KORVAL_PACKAGE_MAINTAINER}
          -DOUTPUT=${changelog} -P ${PROJECT_SOURCE_DIR}/packaging/debian/changelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/packaging/debian/changelog.cmake
          ${PROJECT_SOURCE_DIR}/packaging/debian/news_to_changelog.awk
  COMMENT "Writing the changelog from NEWS.md" VERBATIM)
add_custom_target(documents ALL DEPENDS ${man_pages} ${changelog})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${json_schemas} ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES COPYRIGHT DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(DIRECTORY sample/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/sample)
# The service and the cron file name the installed korval by its full path, which is known only
# when installing (cpack installs under /usr, cmake --install under its --prefix).
install(FILES packaging/systemd/korval.timer DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(CODE "
  set(KORVAL_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/korval\")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/systemd/korval.service.in
                 ${CMAKE_CURRENT_BINARY_DIR}/examples/korval.service @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/cron/korval.cron.in
                 ${CMAKE_CURRENT_BINARY_DIR}/examples/korval.cron @ONLY)
  file(INSTALL ${CMAKE_CURRENT_BINARY_DIR}/examples/korval.service ${CMAKE_CURRENT_BINARY_DIR}/examples/korval.cron
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples\")")

set(CPACK_PACKAGE_NAME korval)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KORVAL_PACKAGE_MAINTAINER})
# The summary becomes the first line of the Debian description, the text below it the extended
# description (CPack puts the one blank in front of each line that the control file needs).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "statistics bulletins from a DOS BBS callers log")
set(CPACK_PACKAGE_DESCRIPTION "korval reads the callers log of a multi-node dial-up bulletin board whose
host runs under DOS (for example in a DOS emulator), counts 84 fixed keywords
and writes four statistics bulletins as code page 437 text screens and ANSI
colour screens. korcolor lets the sysop choose the bulletin colours.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_CROSSCOMPILING)
  include(cmake/debian_cross_package.cmake)
endif()
set(CPACK_PACKAGE_FILE_NAME "korval-${PROJECT_VERSION}")
include(CPack)
