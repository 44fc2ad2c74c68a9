# Linking the test programs, each with the debug information of all it holds,
# is a good part of building the tests: mold links them several times faster
# than GNU ld, and lld is next. A tree that builds the tests links with the
# fastest one installed (scripts/install-deps.sh --tests installs mold); the
# program built alone, as it is packaged, keeps the system's linker.
option(ROLMENA_FAST_LINKER "Link with mold, or lld, when installed" ${ROLMENA_BUILD_TESTS})

if(ROLMENA_FAST_LINKER)
    include(CheckLinkerFlag)
    foreach(linker mold lld)
        check_linker_flag(CXX -fuse-ld=${linker} ROLMENA_HAS_LINKER_${linker})
        if(ROLMENA_HAS_LINKER_${linker})
            add_link_options(-fuse-ld=${linker})
            break()
        endif()
    endforeach()
endif()
