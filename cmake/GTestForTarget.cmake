# GoogleTest for the platform being built for.
#
# Natively the installed package is used (find_package). When cross-compiling
# (MinGW-w64) there is no GoogleTest for the target, so it is built from
# Debian's sources in /usr/src/googletest (package googletest) with the same
# toolchain, and the targets find_package would give are provided:
# GTest::gtest, GTest::gtest_main, GTest::gmock, GTest::gmock_main.
if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
    return()
endif()

set(DS_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
if(NOT EXISTS ${DS_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${DS_GTEST_SOURCE_DIR} "
                        "(install the googletest package or set DS_GTEST_SOURCE_DIR)")
endif()

if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    # GoogleTest's own sources are not held to this project's warning flags.
    get_directory_property(ds_saved_options COMPILE_OPTIONS)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
    add_subdirectory(${DS_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${ds_saved_options}")
endif()

foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
    endif()
endforeach()
if(NOT TARGET GTest::GTest)
    add_library(GTest::GTest ALIAS gtest)
    add_library(GTest::Main ALIAS gtest_main)
endif()
set(GTest_FOUND TRUE)
set(GTEST_FOUND TRUE)

# The test executables cannot run on the build machine: list their tests when
# ctest runs (through CMAKE_CROSSCOMPILING_EMULATOR), not after linking.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
