# JUCE is compiled once, into two static libraries that the program, the
# tests and the benchmarks link: sondrel_juce_core, the modules without a
# GUI (what the engine and the command line use, so they run with no
# display), and sondrel_juce, the GUI modules on top of it. JUCE's module
# targets carry their sources as interface sources, so only these libraries
# compile them; their consumers get the module headers and the
# configuration below.

# Debian's JUCE leaves out its bundled codecs and image libraries: use the
# system's through pkg-config. The codecs only for sondrel_juce_codecs below.
pkg_check_modules(SONDREL_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg)
pkg_check_modules(SONDREL_IMAGE REQUIRED IMPORTED_TARGET libpng libjpeg zlib)

set(SONDREL_JUCE_CORE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_audio_basics
    juce_audio_formats)

# The GUI modules depend on the core ones, which a link to their targets
# would compile a second time: their sources are compiled here by hand.
set(SONDREL_JUCE_GUI_MODULES
    juce_graphics
    juce_gui_basics)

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

add_library(sondrel_juce_core STATIC)
target_link_libraries(sondrel_juce_core
    PRIVATE
        ${SONDREL_JUCE_CORE_MODULES}
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::SONDREL_IMAGE)

set(core_definitions ${SONDREL_JUCE_DEFINITIONS})
foreach(module IN LISTS SONDREL_JUCE_CORE_MODULES)
    list(APPEND core_definitions JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_definitions(sondrel_juce_core PUBLIC ${core_definitions})
# The program decodes with FFmpeg: JUCE's FLAC and Ogg Vorbis code stays out
# of it. Their classes stay declared to everyone (the definitions above);
# their code is compiled only into sondrel_juce_codecs below, so a use of
# them in the program fails to link. The options come after the
# definitions on the command line.
target_compile_options(sondrel_juce_core PRIVATE
    -UJUCE_USE_FLAC -DJUCE_USE_FLAC=0 -UJUCE_USE_OGGVORBIS -DJUCE_USE_OGGVORBIS=0)
target_include_directories(sondrel_juce_core SYSTEM PUBLIC "${JUCE_MODULES_DIR}")
set_target_properties(sondrel_juce_core PROPERTIES POSITION_INDEPENDENT_CODE ON)

# JUCE's FLAC and Ogg Vorbis codecs, for the tests and benchmarks, which
# write fixtures with them.
add_library(sondrel_juce_codecs STATIC "${CMAKE_CURRENT_LIST_DIR}/JuceCodecs.cpp")
target_link_libraries(sondrel_juce_codecs PUBLIC sondrel_juce_core PkgConfig::SONDREL_CODECS)

set(gui_sources)
set(gui_definitions)
foreach(module IN LISTS SONDREL_JUCE_GUI_MODULES)
    list(APPEND gui_sources "${JUCE_MODULES_DIR}/${module}/${module}.cpp")
    list(APPEND gui_definitions JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

add_library(sondrel_juce STATIC ${gui_sources})
target_link_libraries(sondrel_juce PUBLIC sondrel_juce_core)
target_compile_definitions(sondrel_juce PUBLIC ${gui_definitions})
set_target_properties(sondrel_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# What the GUI modules declare they link.
if(WIN32)
    target_link_libraries(sondrel_juce PUBLIC dxgi)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pkg_check_modules(SONDREL_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
    target_link_libraries(sondrel_juce PUBLIC PkgConfig::SONDREL_FREETYPE)
endif()
