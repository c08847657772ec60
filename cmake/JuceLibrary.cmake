# JUCE is compiled once, into one static library that the program, the tests
# and the benchmarks all link. JUCE's module targets carry their sources as
# interface sources, so only this library compiles them; its consumers get
# the module headers and the configuration below.

# Debian's JUCE leaves out its bundled codecs and image libraries: use the
# system's through pkg-config.
pkg_check_modules(SONDREL_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg)
pkg_check_modules(SONDREL_IMAGE REQUIRED IMPORTED_TARGET libpng libjpeg zlib)

set(SONDREL_JUCE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_graphics
    juce_gui_basics
    juce_audio_basics
    juce_audio_formats)

add_library(sondrel_juce STATIC)

target_link_libraries(sondrel_juce
    PRIVATE
        ${SONDREL_JUCE_MODULES}
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::SONDREL_CODECS
        PkgConfig::SONDREL_IMAGE)

set(SONDREL_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # The Windows build links libFLAC statically (scripts/windows-deps.sh);
    # without this its header declares every function as a DLL import.
    $<$<PLATFORM_ID:Windows>:FLAC__NO_DLL>
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)

foreach(module IN LISTS SONDREL_JUCE_MODULES)
    list(APPEND SONDREL_JUCE_DEFINITIONS JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

target_compile_definitions(sondrel_juce PUBLIC ${SONDREL_JUCE_DEFINITIONS})
target_include_directories(sondrel_juce SYSTEM PUBLIC "${JUCE_MODULES_DIR}")
set_target_properties(sondrel_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
