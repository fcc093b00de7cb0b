# Read by cpack for each generator: a Debian package needs its maintainer,
# which whoever builds it gives (DS_PACKAGE_MAINTAINER, cmake/Packaging.cmake).
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
    message(FATAL_ERROR
        "The Debian package needs its maintainer: configure the build with "
        "-DDS_PACKAGE_MAINTAINER=\"Name <address>\" (or set DEBFULLNAME and DEBEMAIL "
        "before configuring), build it, then run cpack again.")
endif()
