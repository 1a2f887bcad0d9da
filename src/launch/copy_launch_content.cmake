# Puts the built-in launch bundle next to the program: a copy of SRC as DST,
# or no DST at all when the source tree has no bundle.
file(REMOVE_RECURSE "${DST}")
if(EXISTS "${SRC}/index.html")
  file(COPY "${SRC}/" DESTINATION "${DST}")
endif()
