# cpp-httplib as `find_package(httplib)` finds it where the library ships its own CMake package:
# Debian's package has only a pkg-config file. A find module also lets a build be told to do
# without it (CMAKE_DISABLE_FIND_PACKAGE_httplib), as the kit-only check does.
#
# Defines httplib_FOUND and the imported target httplib::httplib.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(httplib REQUIRED_VARS HTTPLIB_FOUND VERSION_VAR HTTPLIB_VERSION)
if(httplib_FOUND AND NOT TARGET httplib::httplib)
  add_library(httplib::httplib INTERFACE IMPORTED)
  target_link_libraries(httplib::httplib INTERFACE PkgConfig::HTTPLIB)
endif()
