# The Debian package of a cross build (arm64): its architecture is the target's, not the one dpkg
# reports, and dpkg-shlibdeps must look for the programs' libraries among the target's packages
# (multiarch), which it does when DEB_HOST_ARCH names the target: cpack sets it from
# CPACK_KORVAL_DEB_HOST_ARCH (cmake/cpack_project_config.cmake) for every package of this build.
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
  message(FATAL_ERROR "No Debian architecture known for a cross build to ${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
set(CPACK_KORVAL_DEB_HOST_ARCH arm64)
