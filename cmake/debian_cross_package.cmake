# The Debian package of a cross build (arm64): its architecture is the target's, not the one dpkg
# reports, and dpkg-shlibdeps must look for the programs' libraries among the target's packages
# (multiarch), which it does when DEB_HOST_ARCH names the target. cpack reads the file below
# whenever it makes a package, so every cpack call of this build gets it.
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
  message(FATAL_ERROR "No Debian architecture known for a cross build to ${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian_cross_package_cpack.cmake)
