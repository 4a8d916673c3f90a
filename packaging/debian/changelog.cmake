# The Debian package's changelog from NEWS.md, compressed as Debian wants it (gzip -9n: no name or
# time stamp in it, so the same NEWS.md and maintainer give the same bytes):
#   cmake -DNEWS=NEWS.md -DMAINTAINER="Name <address>" -DOUTPUT=changelog.gz -P changelog.cmake
execute_process(COMMAND awk -v "maintainer=${MAINTAINER}" -f ${CMAKE_CURRENT_LIST_DIR}/news_to_changelog.awk ${NEWS}
                OUTPUT_FILE ${OUTPUT}.text COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9n -c ${OUTPUT}.text OUTPUT_FILE ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
