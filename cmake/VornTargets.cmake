include(GNUInstallDirs)

# The one folder of the kit's resources under the prefix (share/VornKit): the install puts them
# there and the kit looks for them there.
set(VORN_DATA_FOLDER "${CMAKE_INSTALL_DATADIR}/VornKit")

# vorn_library(<name> [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# One static library per folder: every .cpp of the folder except the *Test.cpp files. The
# *Test.cpp files of the folder form one GoogleTest binary, <name>_tests, registered with CTest
# (when BUILD_TESTING is on).
# Sources are globbed so that adding a file needs no change to the build files.
function(vorn_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  # Programs that may reach any part of the kit (the fuzz targets) link every library.
  set_property(GLOBAL APPEND PROPERTY VORN_LIBRARIES ${name})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_compile_options(${name} PRIVATE ${VORN_LIBRARY_COMPILE_OPTIONS})
    target_include_directories(${name} PUBLIC "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>"
                                              "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>"
                                                 "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  if(tests AND BUILD_TESTING)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE VORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "VORN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# vorn_private_bus_test(<name> <test target> <gtest filter>)
#
# Tests that talk to a notification service need a session bus of their own, with the test's
# own service on it: CTest runs the filtered tests once more inside dbus-run-session, where they
# do not skip (outside it they skip, so they never reach the user's own bus).
function(vorn_private_bus_test name target filter)
  find_program(DBUS_RUN_SESSION dbus-run-session)
  if(DBUS_RUN_SESSION AND TARGET ${target})
    add_test(NAME ${name}
      COMMAND ${DBUS_RUN_SESSION} -- env VORN_PRIVATE_SESSION_BUS=1
              $<TARGET_FILE:${target}> --gtest_filter=${filter})
    set_tests_properties(${name} PROPERTIES TIMEOUT 60)
  endif()
endfunction()
