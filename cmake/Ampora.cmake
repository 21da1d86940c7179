# Helpers shared by every folder's CMakeLists.txt.

# The bundle tree of the product inside the build folder.
set(AMPORA_APP_BUNDLE "${CMAKE_BINARY_DIR}/Ampora.app")
set(AMPORA_FRAMEWORK_BUNDLE "${AMPORA_APP_BUNDLE}/Contents/Frameworks/AmporaKit.framework")

# Where `cmake --install` puts the bundle tree, relative to the install prefix: the Applications
# folder of this platform. The tree is installed as the build lays it out, so it can be moved as a
# whole.
set(AMPORA_INSTALL_APPLICATIONS_DIR "lib/Ampora")

# The install destination of a folder of the build tree's bundle, for example
# .../Ampora.app/Contents/MacOS -> lib/Ampora/Ampora.app/Contents/MacOS.
function(ampora_install_destination folder output)
    cmake_path(RELATIVE_PATH folder BASE_DIRECTORY "${CMAKE_BINARY_DIR}" OUTPUT_VARIABLE relative)
    set(${output} "${AMPORA_INSTALL_APPLICATIONS_DIR}/${relative}" PARENT_SCOPE)
endfunction()

# CMake treats a folder named *.framework as an Apple framework and would put its parent on the
# run path, so programs outside the bundle (tests, tools, benchmarks) name the folder themselves.
set(CMAKE_BUILD_RPATH "${AMPORA_FRAMEWORK_BUNDLE}")

# Debug information is most of what a build writes: compress it, and let static libraries refer
# to their objects instead of copying them, so that every preset's build fits a small disk.
add_compile_options(-gz)
add_link_options(-gz)
foreach(language C CXX)
    set(CMAKE_${language}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${language}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Warnings are errors in the project's own presets and CI (AMPORA_WERROR=ON there), not in a build
# that someone configures by hand with another compiler or flags.
option(AMPORA_WERROR "Treat compiler warnings as errors" OFF)
set(AMPORA_WARNINGS -Wall -Wextra)
if(AMPORA_WERROR)
    list(APPEND AMPORA_WARNINGS -Werror)
endif()

# Adds every listed folder (or, with no arguments, every direct subfolder) that has a CMakeLists.txt.
function(ampora_add_subdirectories)
    set(folders ${ARGN})
    if(NOT folders)
        file(GLOB children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
        list(SORT children)
        set(folders ${children})
    endif()
    foreach(folder IN LISTS folders)
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt")
            add_subdirectory(${folder})
        endif()
    endforeach()
endfunction()

# Optimised builds favour size: most of the code runs rarely (start-up, a menu's opening, a device
# that appears), and its pages are most of what a resident helper keeps. The code that every
# refresh and round trip runs keeps -O2: see ampora_optimize_for_speed.
set(AMPORA_OPTIMIZE_FOR_SIZE "$<$<CONFIG:Release,RelWithDebInfo>:-Os>")
set(AMPORA_OPTIMIZE_FOR_SPEED "$<$<CONFIG:Release,RelWithDebInfo>:-O2>")

# Our own include root, warnings and optimisation, for every target of the project.
function(ampora_configure_target target)
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_compile_options(${target} PRIVATE ${AMPORA_WARNINGS} ${AMPORA_OPTIMIZE_FOR_SIZE})
endfunction()

# ampora_optimize_for_speed(TARGETS ...) or, in a folder that adds sources to a target of another
# folder, ampora_optimize_for_speed(FOLDER_IN target): the serving path (dispatch, the wire,
# archiving, the refresh) is built for speed; FOLDER_IN takes the target's sources added so far
# from the current folder.
function(ampora_optimize_for_speed)
    cmake_parse_arguments(ARG "" "FOLDER_IN" "TARGETS" ${ARGN})
    foreach(target IN LISTS ARG_TARGETS)
        target_compile_options(${target} PRIVATE ${AMPORA_OPTIMIZE_FOR_SPEED})
    endforeach()
    if(ARG_FOLDER_IN)
        get_target_property(sources ${ARG_FOLDER_IN} SOURCES)
        list(FILTER sources INCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/[^/]+$")
        set_source_files_properties(${sources} TARGET_DIRECTORY ${ARG_FOLDER_IN}
            PROPERTIES COMPILE_OPTIONS "${AMPORA_OPTIMIZE_FOR_SPEED}")
    endif()
endfunction()

# ampora_add_library(name [STATIC|SHARED] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
function(ampora_add_library name)
    cmake_parse_arguments(ARG "STATIC;SHARED" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    set(kind STATIC)
    if(ARG_SHARED)
        set(kind SHARED)
    endif()
    add_library(${name} ${kind} ${ARG_SOURCES})
    ampora_configure_target(${name})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# ampora_add_plug_in_module(target OUTPUT_NAME name LOADER library DEFINITION macro SOURCES ... [LIBS ...])
# A module that the static library `LOADER` opens with PlugInModule only when it needs it, so
# that programs which never do map neither it nor the system libraries it links (LIBS). The
# module is self-contained: it exports only what it marks itself and resolves every symbol at
# link time. The loader is built after it and knows its file name as the definition `DEFINITION`.
# Every module is recorded in the global property AMPORA_PLUG_IN_MODULES, from which the
# framework puts them in its PlugIns folder and installs them.
function(ampora_add_plug_in_module target)
    cmake_parse_arguments(ARG "" "OUTPUT_NAME;LOADER;DEFINITION" "SOURCES;LIBS" ${ARGN})
    add_library(${target} MODULE ${ARG_SOURCES})
    ampora_configure_target(${target})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "${ARG_OUTPUT_NAME}"
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
    target_compile_definitions(${ARG_LOADER} PRIVATE ${ARG_DEFINITION}="$<TARGET_FILE_NAME:${target}>")
    add_dependencies(${ARG_LOADER} ${target})
    set_property(GLOBAL APPEND PROPERTY AMPORA_PLUG_IN_MODULES ${target})
endfunction()

# ampora_add_test(name SOURCES ... [LIBS ...] [TIMEOUT seconds])
# One GoogleTest executable; every case is registered with CTest on its own.
function(ampora_add_test name)
    if(NOT AMPORA_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 60)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    ampora_configure_target(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 30
        PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "AMPORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# ampora_add_benchmark(name SOURCES ... [LIBS ...]): built by default, never run by the tests.
function(ampora_add_benchmark name)
    if(NOT AMPORA_BUILD_BENCHMARKS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    ampora_configure_target(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# Copies a folder of resources into a bundle; a change to any file re-runs the copy. Resources of
# the product's bundle tree are installed with it.
function(ampora_copy_resources from to)
    file(GLOB_RECURSE files RELATIVE "${from}" CONFIGURE_DEPENDS "${from}/*")
    foreach(file IN LISTS files)
        configure_file("${from}/${file}" "${to}/${file}" COPYONLY)
    endforeach()
    cmake_path(IS_PREFIX AMPORA_APP_BUNDLE "${to}" NORMALIZE inBundle)
    if(inBundle)
        ampora_install_destination("${to}" destination)
        install(DIRECTORY "${from}/" DESTINATION "${destination}")
    endif()
endfunction()

# ampora_add_bundle_executable(target BUNDLE <bundle folder> [INFO_PLIST <file>] SOURCES ... [LIBS ...])
# Builds a program into <bundle folder>/Contents/MacOS/ with the bundle's Info.plist beside it
# (the file is configured, so it may use @AMPORA_VERSION@; without one the program joins a bundle
# that another target describes), and finds libAmporaKit.so through a run path relative to the
# program itself, so the whole tree can be moved. `cmake --install` puts the program and its
# Info.plist at the same place of the installed tree, with the same run path.
function(ampora_add_bundle_executable target)
    cmake_parse_arguments(ARG "" "BUNDLE;INFO_PLIST;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_OUTPUT_NAME)
        set(ARG_OUTPUT_NAME ${target})
    endif()
    if(ARG_INFO_PLIST)
        set(AMPORA_VERSION "${PROJECT_VERSION}")
        configure_file("${ARG_INFO_PLIST}" "${ARG_BUNDLE}/Contents/Info.plist" @ONLY)
    endif()
    add_executable(${target} ${ARG_SOURCES})
    ampora_configure_target(${target})
    target_link_libraries(${target} PRIVATE AmporaKit ${ARG_LIBS})
    cmake_path(RELATIVE_PATH AMPORA_FRAMEWORK_BUNDLE BASE_DIRECTORY "${ARG_BUNDLE}/Contents/MacOS" OUTPUT_VARIABLE framework)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME "${ARG_OUTPUT_NAME}"
        RUNTIME_OUTPUT_DIRECTORY "${ARG_BUNDLE}/Contents/MacOS"
        BUILD_RPATH "$ORIGIN/${framework}"
        INSTALL_RPATH "$ORIGIN/${framework}")
    ampora_install_destination("${ARG_BUNDLE}/Contents" contents)
    install(TARGETS ${target} RUNTIME DESTINATION "${contents}/MacOS")
    if(ARG_INFO_PLIST)
        install(FILES "${ARG_BUNDLE}/Contents/Info.plist" DESTINATION "${contents}")
    endif()
endfunction()

# Programs outside the bundle (tests, benchmarks, tools) that link the platform layer statically
# hold its PlugInModule loader themselves, so they look for modules in a PlugIns folder beside
# them: each of their output folders gets a link to the framework's PlugIns folder, made once the
# whole tree is configured.
function(ampora_link_plug_ins_beside_programs)
    set(folders "${CMAKE_SOURCE_DIR}")
    set(outputFolders)
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type STREQUAL "EXECUTABLE")
                continue()
            endif()
            get_target_property(output ${target} RUNTIME_OUTPUT_DIRECTORY)
            if(NOT output)
                get_target_property(output ${target} BINARY_DIR)
            endif()
            cmake_path(IS_PREFIX AMPORA_APP_BUNDLE "${output}" NORMALIZE inBundle)
            if(NOT inBundle)
                list(APPEND outputFolders "${output}")
            endif()
        endforeach()
    endwhile()
    list(REMOVE_DUPLICATES outputFolders)
    foreach(output IN LISTS outputFolders)
        file(MAKE_DIRECTORY "${output}")
        file(CREATE_LINK "${AMPORA_FRAMEWORK_BUNDLE}/PlugIns" "${output}/PlugIns" SYMBOLIC)
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL ampora_link_plug_ins_beside_programs)
