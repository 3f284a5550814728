# The kit as a package an embedding app builds against: `cmake --install` puts the kit's static
# libraries, their headers (rooted as in the source tree) and an exported CMake package under the
# prefix, so that an app writes
#
#   find_package(VornKit REQUIRED)
#   target_link_libraries(app PRIVATE VornKit::VornKit)
#
# The test helpers and the widget's libraries are not part of it; the widget's program VornWidgets
# is installed into <prefix>/bin beside it.
include(CMakePackageConfigHelpers)

set(VORN_KIT_FOLDERS
  platform/foundation platform/concurrency platform/http platform/keychain platform/backend
  platform/ui platform/notifications platform/audio
  VornKit/model VornKit/widget VornKit/review VornKit/backend VornKit/offline VornKit/services)
set(VORN_KIT_LIBRARIES)
foreach(folder IN LISTS VORN_KIT_FOLDERS)
  string(REPLACE "/" "_" library "${folder}")
  string(TOLOWER "${library}" library)
  list(APPEND VORN_KIT_LIBRARIES ${library})
  install(DIRECTORY "${folder}/" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${folder}"
          FILES_MATCHING PATTERN "*.h" PATTERN "*Test*.h" EXCLUDE PATTERN "*Fixture.h" EXCLUDE)
endforeach()

add_library(VornKit INTERFACE)
target_link_libraries(VornKit INTERFACE ${VORN_KIT_LIBRARIES})

install(TARGETS VornKit ${VORN_KIT_LIBRARIES} EXPORT VornKitTargets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(EXPORT VornKitTargets NAMESPACE VornKit:: DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/VornKit")
install(FILES resources/starter-packs.json DESTINATION "${VORN_DATA_FOLDER}")
# The kit looks for its resources in the prefix it was configured for: installed into another one
# (cmake --install --prefix), it finds them only from programs in that prefix's bin, so say so.
install(CODE "
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
    message(WARNING \"The kit was configured for the prefix ${CMAKE_INSTALL_PREFIX}, not \${CMAKE_INSTALL_PREFIX}: \"
                    \"only programs in \${CMAKE_INSTALL_PREFIX}/bin will find its starter packs. \"
                    \"Configure with -DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX} to install there.\")
  endif()")
# The widget extension's program, which stands in for the widget host.
install(TARGETS VornWidgets RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

configure_package_config_file(cmake/VornKitConfig.cmake.in "${CMAKE_CURRENT_BINARY_DIR}/VornKitConfig.cmake"
                              INSTALL_DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/VornKit")
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/VornKitConfigVersion.cmake"
                                 VERSION 1.0.0 COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/VornKitConfig.cmake" "${CMAKE_CURRENT_BINARY_DIR}/VornKitConfigVersion.cmake"
        DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/VornKit")
