# The Windows package: a ZIP with korval.exe, korcolor.exe, the README and the sample BBS,
# unpacked into one folder the sysop picks.
install(TARGETS korval korcolor RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
install(DIRECTORY sample/ DESTINATION sample)
# The sample node file names C:\SF\BULLETIN\ for the bulletins; git keeps no empty directory.
install(DIRECTORY DESTINATION sample/drive_c/SF/BULLETIN)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME korval)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "korval-${PROJECT_VERSION}-windows-x64")
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
