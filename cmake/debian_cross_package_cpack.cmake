# Read by cpack (CPACK_PROJECT_CONFIG_FILE of a cross build): dpkg-shlibdeps then searches the
# target architecture's library directories and names its packages.
set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
