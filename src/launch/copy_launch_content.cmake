# Puts the built-in launch bundle next to the program: a fresh copy of SRC
# as DST, so that a file removed from SRC leaves DST too.
file(REMOVE_RECURSE "${DST}")
file(COPY "${SRC}/" DESTINATION "${DST}")
