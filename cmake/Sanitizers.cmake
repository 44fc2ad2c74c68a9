# ROLMENA_SANITIZE builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, for the test tree: a memory error or undefined
# behaviour in any test, or in a program a test starts, ends it with its stack.
option(ROLMENA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(ROLMENA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # Every program carries the options it is run with (leaks not looked for,
    # undefined behaviour fatal): the build runs some of its programs, and the
    # tests start the program with environments of their own.
    add_library(rolmena_sanitizer_defaults INTERFACE)
    target_sources(rolmena_sanitizer_defaults INTERFACE
        "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp>")
    target_link_libraries(rolmena_warnings INTERFACE rolmena_sanitizer_defaults)
endif()
