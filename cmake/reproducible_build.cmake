# The same commit gives the same bytes wherever it is built: the programs name their sources
# relative to the checkout and the build tree (file names and debug information hold no
# directory of the build machine), and a Windows program holds no link time. The packages'
# times come from the commit (cmake/cpack_project_config.cmake).
# GCC reads the last matching map first, so the build tree's (which may lie in the checkout)
# comes last.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>")
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
