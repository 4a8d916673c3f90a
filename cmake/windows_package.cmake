# The Windows package: a ZIP with korval.exe, korcolor.exe, the README, the changelog (NEWS.md),
# the copyright notice, the schemas and the sample BBS, with no top folder: unpacked into the
# folder the sysop picks (C:\KORVAL), the programs are in it.
install(TARGETS korval korcolor RUNTIME DESTINATION .)
install(FILES README.md NEWS.md ${json_schemas} DESTINATION .)
install(FILES COPYRIGHT DESTINATION . RENAME COPYRIGHT.txt)
install(DIRECTORY sample/ DESTINATION sample)
install(PROGRAMS packaging/windows/run-sample.cmd DESTINATION sample)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME korval)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "korval-${PROJECT_VERSION}-windows-x64")
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
