# Helpers that every folder of Folvane uses to declare its targets.

# Warnings for our own code; outside headers come in as system includes.
add_library(folvane_warnings INTERFACE)
target_compile_options(folvane_warnings INTERFACE -Wall -Wextra -Wpedantic)

# folvane_library(<Name> SHARED|STATIC|INTERFACE SOURCES … PUBLIC … PRIVATE …)
# Public headers live in <folder>/include/<Name>/ and are included as <Name/Header.h>.
function(folvane_library name kind)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    if(kind STREQUAL "INTERFACE")
        add_library(${name} INTERFACE ${ARG_SOURCES})
        target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
        target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
        return()
    endif()
    add_library(${name} ${kind} ${ARG_SOURCES})
    target_include_directories(${name}
        PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE} folvane_warnings)
endfunction()

# folvane_gtest(<Name> SOURCES … LIBS … MAIN gui|core|bare [SECRET_SERVICE] [FIXTURES <name>] [TIMEOUT <s>])
# One GoogleTest executable; every test case runs in its own process under ctest.
function(folvane_gtest name)
    cmake_parse_arguments(ARG "SECRET_SERVICE" "MAIN;FIXTURES;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_MAIN)
        set(ARG_MAIN core)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    # Cases that need a fixture made once per test run wait for it.
    set(fixture_properties)
    if(ARG_FIXTURES)
        set(fixture_properties FIXTURES_REQUIRED ${ARG_FIXTURES})
    endif()
    set(main folvane_test_main_${ARG_MAIN})
    if(ARG_SECRET_SERVICE)
        # Each case runs on its own D-Bus session with a fresh keyring (core main only).
        set(main folvane_test_main_core_secrets)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE
        ${main} folvane_test_support ${ARG_LIBS}
        GTest::gtest GTest::gmock folvane_warnings)
    gtest_discover_tests(${name}
        TEST_PREFIX "${name}."
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            TIMEOUT ${ARG_TIMEOUT}
            ${fixture_properties}
            # One entry each: discovery splits a list-valued property into separate properties.
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            ENVIRONMENT_MODIFICATION "QT_QUICK_BACKEND=set:software")
endfunction()
