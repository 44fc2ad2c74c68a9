# The test programs are built as unity builds: a few of their sources at a
# time are compiled as one, so that the headers they share (GoogleTest, Qt,
# the standard library) are parsed, and the templates they use instantiated,
# once for the few instead of once for each. Most of a test source's build is
# just that.
#
# Merged sources see each other's declarations. A clash (two helpers of the
# same name in the unnamed namespace) stops the build, and such a source is
# named in its CMakeLists.txt as one built alone. What would not stop it is
# a whole namespace opened at namespace scope (`using namespace x;`) or a
# macro: either would reach the sources after it, so a source that has one
# is built alone, found here; opening a namespace of literals
# (std::chrono_literals) reaches nothing but suffixes. The program itself and
# its libraries are never merged: they are built as they are shipped.
#
# -DROLMENA_UNITY_TESTS=OFF builds every test source alone.
option(ROLMENA_UNITY_TESTS "Build the test programs a few sources at a time (unity builds)" ON)
set(ROLMENA_UNITY_BATCH_SIZE 8 CACHE STRING "How many test sources are built as one")

# rolmena_unity_build(<target>): builds <target>'s sources a few at a time,
# each source that opens a namespace or defines a macro alone. Call it in the
# folder that adds <target>, after its sources are listed.
function(rolmena_unity_build target)
    if(NOT ROLMENA_UNITY_TESTS)
        return()
    endif()
    set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON
        UNITY_BUILD_BATCH_SIZE ${ROLMENA_UNITY_BATCH_SIZE})
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source NORMALIZE OUTPUT_VARIABLE path)
        if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS "${path}")
            continue()
        endif()
        file(STRINGS "${path}" reaching REGEX "^(using namespace [^;]+;|#[ \t]*define[ \t])")
        list(FILTER reaching EXCLUDE REGEX "^using namespace [a-z_:]*literals;")
        if(reaching)
            set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
