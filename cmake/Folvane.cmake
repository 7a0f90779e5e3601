# Helpers that every folder of Folvane uses to declare its targets.

# What a build costs. Debug builds keep line tables and function names (-g1): the crash
# reports' call stacks, addr2line's source lines and gdb backtraces need no more, and the
# variables and types of -g made most of the object size and link time.
option(FOLVANE_FULL_DEBUG_INFO "Full debug information (-g) in Debug builds" OFF)
if(NOT FOLVANE_FULL_DEBUG_INFO)
    foreach(language C CXX)
        string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${language}_FLAGS_DEBUG "${CMAKE_${language}_FLAGS_DEBUG}")
    endforeach()
endif()

# Inline member functions are not exported from our libraries. A Debug build, which inlines
# nothing, exported some 60,000 copies of them (Qt's and the standard library's among them) for
# the dynamic loader to hash and bind at every start. None of ours keeps a static of its own.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)

# mold links the many test programs several times faster than the system linker.
option(FOLVANE_MOLD "Link with mold when it is installed" ON)
find_program(FOLVANE_MOLD_PROGRAM mold)
if(FOLVANE_MOLD AND FOLVANE_MOLD_PROGRAM)
    add_link_options(-fuse-ld=mold)
    message(STATUS "Linker: ${FOLVANE_MOLD_PROGRAM}")
endif()

# A library's calls to its own functions are bound when it is linked, not looked up by the
# dynamic loader at start or at a function's first call (a fifth of the GUI thread's work up
# to the first page of a Debug start). The programs are position independent, as Qt, linked the
# same way, already requires, so a function has one address everywhere.
string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-Bsymbolic-functions")

# The name the system loads a library by (its SONAME), for libraries loaded when first needed.
function(folvane_soname out path)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${path} OUTPUT_VARIABLE headers)
    string(REGEX MATCH "SONAME +([^ \n]+)" soname "${headers}")
    if(NOT CMAKE_MATCH_1)
        message(FATAL_ERROR "No SONAME in ${path}")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# folvane_lookup_order(<program> <target or soname>…): the dynamic loader looks each symbol of
# every object (and of every plug-in opened later) up along the program's list of needed
# libraries, in order, trying each until one has it. Named first, in this order, the libraries
# most lookups end in are reached after few misses. Targets give their files; a soname missing on
# this system is left out, which costs only the speed. The rest of the list follows as linked.
function(folvane_lookup_order program)
    set(files)
    foreach(library IN LISTS ARGN)
        if(TARGET ${library})
            list(APPEND files $<TARGET_LINKER_FILE:${library}>)
            continue()
        endif()
        string(MAKE_C_IDENTIFIER "FOLVANE_LOOKUP_${library}" variable)
        find_library(${variable} NAMES ${library})
        mark_as_advanced(${variable})
        if(${variable})
            list(APPEND files ${${variable}})
        endif()
    endforeach()
    # The compiler driver links --as-needed, which would drop those the program calls nothing of.
    target_link_options(${program} PRIVATE LINKER:--push-state,--no-as-needed ${files} LINKER:--pop-state)
endfunction()

# Depth first over the link libraries of <target>: appends our shared libraries it reaches to
# `libraries`, each after those it uses.
function(_folvane_reached_libraries target)
    if(NOT TARGET ${target} OR target IN_LIST visited)
        return()
    endif()
    list(APPEND visited ${target})
    set(visited ${visited} PARENT_SCOPE)
    get_target_property(imported ${target} IMPORTED)
    if(imported)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
        get_target_property(links ${target} ${property})
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            _folvane_reached_libraries(${link})
        endforeach()
    endforeach()
    if(type STREQUAL "SHARED_LIBRARY")
        list(APPEND libraries ${target})
    endif()
    set(visited ${visited} PARENT_SCOPE)
    set(libraries ${libraries} PARENT_SCOPE)
endfunction()

# folvane_program_library(<name> <target>…): one shared library of the object files of our shared
# libraries that the targets reach, for a program to load instead of them: fewer objects for the
# loader to map, relocate and walk for each symbol, and calls between them bound at link time.
# The objects are those compiled for the libraries; only the link is done again. A library's
# objects come after those of the libraries it uses, so static constructors keep their order.
function(folvane_program_library name)
    set(libraries)
    set(visited)
    foreach(target IN LISTS ARGN)
        _folvane_reached_libraries(${target})
    endforeach()
    add_library(${name} SHARED)
    # moc and rcc ran for the libraries already.
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    foreach(library IN LISTS libraries)
        # Objects built by other targets (Foliandra's areas) come in as its sources.
        get_target_property(sources ${library} SOURCES)
        list(FILTER sources INCLUDE REGEX "^\\$<TARGET_OBJECTS:")
        target_sources(${name} PRIVATE $<TARGET_OBJECTS:${library}> ${sources})
        get_target_property(options ${library} LINK_OPTIONS)
        if(options)
            target_link_options(${name} PRIVATE ${options})
        endif()
        # What the library links, privately too; our own libraries among them the objects
        # stand in for, so --as-needed leaves them out of the list of needed libraries.
        get_target_property(links ${library} LINK_LIBRARIES)
        if(links)
            target_link_libraries(${name} PRIVATE ${links})
        endif()
    endforeach()
    # Nothing left undefined: a library of ours missed would show here, not at the program's start.
    target_link_options(${name} PRIVATE LINKER:--as-needed LINKER:-z,defs)
endfunction()

# ccache caches sources compiled with a precompiled header only with these settings.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_C_COMPILER_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
set(FOLVANE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
option(FOLVANE_TEST_PCH "Precompile the headers of the test programs once for all" ON)
option(FOLVANE_LIBRARY_PCH "Precompile the common headers once per library of several sources" ON)
# Test sources are mostly GoogleTest and Qt templates that every source of a program
# instantiates again; compiled in batches they cost about a third.
option(FOLVANE_UNITY_TESTS "Compile the sources of a test program together, in batches" ON)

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

# folvane_unity_batches(<target> <sources…>): compiles the C++ sources together in batches of
# about 8. A source's batch follows from a hash of its name, not from its place in the list, so
# adding or removing a source rebuilds its own batch only (until the batch count doubles).
function(folvane_unity_batches target)
    set(sources ${ARGN})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    math(EXPR needed "(${count} + 7) / 8")
    set(batches 1)
    while(batches LESS needed)
        math(EXPR batches "${batches} * 2")
    endwhile()
    foreach(source IN LISTS sources)
        string(MD5 hash "${source}")
        string(SUBSTRING "${hash}" 0 6 head)
        math(EXPR batch "0x${head} % ${batches}")
        set_source_files_properties(${source} PROPERTIES UNITY_GROUP "${target}_${batch}")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# folvane_gtest(<Name> SOURCES … LIBS … MAIN gui|core|bare [SECRET_SERVICE] [NO_UNITY]
#               [FIXTURES <name>] [TIMEOUT <s>])
# One GoogleTest executable; every test case runs in its own process under ctest.
# Its sources are compiled together in batches, so helpers in their anonymous namespaces need
# names of their own within the program; NO_UNITY compiles them one by one instead.
function(folvane_gtest name)
    cmake_parse_arguments(ARG "SECRET_SERVICE;NO_UNITY" "MAIN;FIXTURES;TIMEOUT" "SOURCES;LIBS" ${ARGN})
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
        # Each case runs on its own D-Bus session with a fresh keyring.
        set(main ${main}_secrets)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    # GoogleTest reads its command line: the check of the programs' own leaves it out.
    set_property(TARGET ${name} PROPERTY FOLVANE_FOREIGN_COMMAND_LINE ON)
    target_link_libraries(${name} PRIVATE
        ${main} folvane_test_support ${ARG_LIBS}
        GTest::gtest GTest::gmock folvane_warnings)
    # The headers every test source includes are compiled once, for the first test program,
    # with the flags all test programs share (those of folvane_test_support).
    if(FOLVANE_TEST_PCH)
        if(NOT TARGET folvane_test_pch)
            add_executable(folvane_test_pch ${FOLVANE_CMAKE_DIR}/TestPchCarrier.cpp)
            set_property(TARGET folvane_test_pch PROPERTY FOLVANE_FOREIGN_COMMAND_LINE ON)
            target_link_libraries(folvane_test_pch PRIVATE folvane_test_support GTest::gtest GTest::gmock folvane_warnings)
            target_precompile_headers(folvane_test_pch PRIVATE ${FOLVANE_CMAKE_DIR}/TestPch.h)
        endif()
        target_precompile_headers(${name} REUSE_FROM folvane_test_pch)
    endif()
    # Told apart from other programs, which get the library headers instead.
    set_target_properties(${name} PROPERTIES FOLVANE_TEST_PROGRAM ON)
    if(FOLVANE_UNITY_TESTS AND NOT ARG_NO_UNITY)
        folvane_unity_batches(${name} ${ARG_SOURCES})
        # A fixture in a source's anonymous namespace is sound; GCC warns only because the
        # source is now included by the batch.
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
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

# folvane_all_targets(<out>): the targets of every folder added so far, folder by folder.
function(folvane_all_targets out)
    set(all)
    set(folders ${PROJECT_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND all ${targets})
    endwhile()
    set(${out} ${all} PARENT_SCOPE)
endfunction()

# folvane_precompile_libraries(): every library and program of several sources that has no
# precompiled headers of its own gets cmake/LibraryPch.h precompiled with its own flags. Run
# once from the top CMakeLists after all folders are added, so new targets get it too.
set(FOLVANE_LIBRARY_PCH_MIN_SOURCES 4 CACHE STRING
    "Fewest C++ sources of a target for which its own precompiled header pays off")
function(folvane_precompile_libraries)
    if(NOT FOLVANE_LIBRARY_PCH)
        return()
    endif()
    folvane_all_targets(targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        # Test programs have precompiled headers of their own, or none (FOLVANE_TEST_PCH).
        get_target_property(test ${target} FOLVANE_TEST_PROGRAM)
        if(test)
            continue()
        endif()
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        get_target_property(unity ${target} UNITY_BUILD)
        if(own OR reused OR unity)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(LENGTH sources count)
        if(count GREATER_EQUAL FOLVANE_LIBRARY_PCH_MIN_SOURCES)
            target_precompile_headers(${target} PRIVATE ${FOLVANE_CMAKE_DIR}/LibraryPch.h)
        endif()
    endforeach()
endfunction()
