# Two helpers keep every subsystem's CMakeLists short and alike.

# vidorra_add_library(<name> SOURCES <files...> [DEPS <targets...>] [PCH core|gui|widgets])
# A static library for one subsystem folder. src/ is on the include path, so headers are
# included by their path below it ("app/base/Log.h"). PCH gives the library the precompiled Qt
# headers (one shared header of the widget level, whichever level is named).
set(VIDORRA_PCH_core <QObject> <QString> <QStringList> <QList> <QVector> <QMap> <QHash> <QDebug> <QFile> <QDir>
    <memory> <vector> <string> <functional>)
set(VIDORRA_PCH_gui ${VIDORRA_PCH_core} <QImage> <QPainter> <QColor> <QRect>)
set(VIDORRA_PCH_widgets ${VIDORRA_PCH_gui} <QWidget> <QDialog> <QLabel>)

# Every library with a PCH reuses one precompiled header, built once by a tiny library: building
# one per library cost more than all the batches of a small library together. GCC refuses a
# precompiled header when a macro differs, so these libraries define the macros of every Qt module
# alike (and _FILE_OFFSET_BITS, which the tag editors need), whatever they link.
set(VIDORRA_PCH_library_modules Core Gui Widgets Multimedia Network Xml DBus X11Extras)

function(_vidorra_library_pch_settings name)
    foreach(module IN LISTS VIDORRA_PCH_library_modules)
        target_include_directories(${name} SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt5::${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${name} PRIVATE
            $<TARGET_PROPERTY:Qt5::${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_compile_definitions(${name} PRIVATE _REENTRANT _FILE_OFFSET_BITS=64)
endfunction()

function(_vidorra_library_pch_target)
    if(TARGET vidorra_library_pch)
        return()
    endif()
    set(unit "${CMAKE_BINARY_DIR}/vidorra_library_pch.cpp")
    if(NOT EXISTS "${unit}")
        file(WRITE "${unit}" "// Only here to build the libraries' precompiled header.\n")
    endif()
    add_library(vidorra_library_pch STATIC "${unit}")
    _vidorra_library_pch_settings(vidorra_library_pch)
    target_precompile_headers(vidorra_library_pch PRIVATE ${VIDORRA_PCH_widgets})
endfunction()

function(vidorra_add_library name)
    cmake_parse_arguments(ARG "" "PCH" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    if(VIDORRA_UNITY_BUILD)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VIDORRA_UNITY_BATCH_SIZE})
    endif()
    if(ARG_PCH)
        _vidorra_library_pch_target()
        _vidorra_library_pch_settings(${name})
        target_precompile_headers(${name} REUSE_FROM vidorra_library_pch)
    endif()
endfunction()

# vidorra_compile_apart(<library> <files...>)
# Keeps files out of the library's batches: each compiles as a unit of its own. For a file whose
# file-local names (anonymous namespace, static) are also defined by another file of the same
# library; the list is in cmake/CompileApart.cmake. Files are named from the library's folder.
function(vidorra_compile_apart library)
    get_target_property(folder ${library} SOURCE_DIR)
    get_target_property(sources ${library} SOURCES)
    foreach(file IN LISTS ARGN)
        if(NOT file IN_LIST sources AND NOT "${folder}/${file}" IN_LIST sources)
            message(FATAL_ERROR "vidorra_compile_apart: ${file} is not a source of ${library}")
        endif()
        set_source_files_properties("${folder}/${file}" TARGET_DIRECTORY ${library}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
endfunction()

# vidorra_add_qtest(<name> SOURCES <files...> [DEPS <targets...>] [DISPLAY] [SOUND] [TIMEOUT <s>] [LABELS ...]
#                   [GALLERY <functions...>] [SPLIT])
# A Qt Test program run by ctest. Each test gets its own home and XDG folders, so tests run in
# parallel without sharing settings files. DISPLAY tests need the harness's X server (they skip
# when DISPLAY is unset); the others run on the offscreen platform. GALLERY names test functions
# that only save pictures for people to look at: each runs as a ctest entry of its own,
# <name>_<function>, labelled "gallery" (the function skips itself when not named, see
# SKIP_UNLESS_NAMED in tests/common/TestSupport.h). Every program links the shared desktop
# driver of tests/common. SPLIT lets vidorra_add_qtest_part give some of the program's functions
# ctest entries of their own, which run beside the rest (see there).
# Every test program reuses one precompiled header: Qt Test with the widget and GUI headers the
# tests include most. The header is built once by a tiny program whose flags match the tests'.
set(VIDORRA_PCH_tests ${VIDORRA_PCH_widgets} <QtTest> <QSignalSpy> <QTemporaryDir> <QProcess> <QApplication>
    <QScreen> <QElapsedTimer> <QTimer> <QRegularExpression> <QStandardPaths> <QJsonDocument> <QJsonObject>
    <QJsonArray> <cmath> <cstring> <thread> <atomic>)

function(_vidorra_test_settings name)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    target_link_libraries(${name} PRIVATE Qt5::Test Qt5::Widgets)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_compile_definitions(${name} PRIVATE
        VIDORRA_STAGE_DIR="${VIDORRA_STAGE_DIR}"
        VIDORRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VIDORRA_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/tests"
        # GCC refuses a precompiled header when a macro differs; the Qt module macros depend on
        # what a test links, so every test defines them all alike.
        QT_CORE_LIB QT_GUI_LIB QT_WIDGETS_LIB QT_TESTLIB_LIB QT_NETWORK_LIB QT_DBUS_LIB QT_XML_LIB
        QT_MULTIMEDIA_LIB QT_X11EXTRAS_LIB _REENTRANT)
endfunction()

function(_vidorra_test_pch_target)
    if(TARGET vidorra_test_pch)
        return()
    endif()
    set(main "${CMAKE_BINARY_DIR}/vidorra_test_pch.cpp")
    if(NOT EXISTS "${main}")
        file(WRITE "${main}" "int main() { return 0; }\n")
    endif()
    add_executable(vidorra_test_pch "${main}")
    _vidorra_test_settings(vidorra_test_pch)
    set_target_properties(vidorra_test_pch PROPERTIES AUTOMOC OFF)
    target_precompile_headers(vidorra_test_pch PRIVATE ${VIDORRA_PCH_tests})
endfunction()

# The options that have Qt Test write entry's log into VIDORRA_TEST_LOG_DIR, if one is set.
function(_vidorra_test_log entry out)
    set(log)
    if(VIDORRA_TEST_LOG_DIR)
        set(log -o "${VIDORRA_TEST_LOG_DIR}/${entry}.xml,xml" -o "-,txt")
    endif()
    set(${out} ${log} PARENT_SCOPE)
endfunction()

# The environment of a ctest entry with a home of its own (off the display when display is false).
function(_vidorra_test_env entry display out)
    set(home "${CMAKE_BINARY_DIR}/testhome/${entry}")
    # A private runtime folder per test keeps the single-instance sockets of parallel tests apart.
    file(MAKE_DIRECTORY "${home}/runtime")
    file(CHMOD "${home}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(env
        "HOME=${home}"
        "XDG_CONFIG_HOME=${home}/.config"
        "XDG_DATA_HOME=${home}/.local/share"
        "XDG_CACHE_HOME=${home}/.cache"
        "XDG_DOCUMENTS_DIR=${home}/Documents"
        "XDG_RUNTIME_DIR=${home}/runtime"
        "VIDORRA_TEST_HOME=${home}"
        "QT_LOGGING_RULES=qt.qpa.*=false")
    if(NOT display)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set(${out} ${env} PARENT_SCOPE)
endfunction()

# The time limit of an entry, in seconds as the tests' CMakeLists name it, scaled for a slower
# build: the entry's ENVIRONMENT gets Qt Test's watchdog for each function alike.
function(_vidorra_test_limits entries timeout env)
    math(EXPR scaled "${timeout} * ${VIDORRA_TEST_TIMEOUT_SCALE}")
    math(EXPR function_timeout "${scaled} * 1000")
    list(APPEND env "QTEST_FUNCTION_TIMEOUT=${function_timeout}"
        "VIDORRA_TEST_TIMEOUT_SCALE=${VIDORRA_TEST_TIMEOUT_SCALE}")
    set_tests_properties(${entries} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${scaled})
endfunction()

function(vidorra_add_qtest name)
    cmake_parse_arguments(ARG "DISPLAY;SOUND;SPLIT" "TIMEOUT" "SOURCES;DEPS;LABELS;GALLERY" ${ARGN})
    _vidorra_test_pch_target()
    add_executable(${name} ${ARG_SOURCES})
    _vidorra_test_settings(${name})
    target_link_libraries(${name} PRIVATE vidorra_testsupport vidorra_test_desktop ${ARG_DEPS})
    target_precompile_headers(${name} REUSE_FROM vidorra_test_pch)
    # Tests include their own .moc, so moc's compilation unit is empty: loading the header there
    # would cost more than compiling it.
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    _vidorra_test_log(${name} log)
    if(ARG_SPLIT)
        # The functions no part names: a function added later is run here, never left out.
        set(apart "${CMAKE_CURRENT_BINARY_DIR}/${name}_apart.txt")
        file(WRITE "${apart}" "")
        set_property(GLOBAL PROPERTY VIDORRA_APART_${name} "${apart}")
        add_test(NAME ${name} COMMAND bash "${PROJECT_SOURCE_DIR}/cmake/RunOtherFunctions.sh" $<TARGET_FILE:${name}>
            "${apart}" ${log})
    else()
        add_test(NAME ${name} COMMAND ${name} ${log})
    endif()
    set(entries ${name})
    foreach(function IN LISTS ARG_GALLERY)
        add_test(NAME ${name}_${function} COMMAND ${name} ${function})
        list(APPEND entries ${name}_${function})
    endforeach()
    _vidorra_test_env(${name} ${ARG_DISPLAY} env)
    set(labels ${ARG_LABELS})
    if(ARG_DISPLAY)
        list(APPEND labels display)
    endif()
    if(ARG_SOUND)
        list(APPEND labels sound)
    endif()
    # The program's time limit in seconds: at least twice (and mostly three times) as long as the
    # program takes on two busy processors, as scripts/test-times.sh tells; a program that needs
    # more than the default names its own. Qt Test's watchdog gets the same limit for each test
    # function (all its rows together), which can take no longer than its program. A slower
    # (sanitized) build gets both scaled, and the tests' own bounds on the program's waits read
    # the factor. ctest starts the programs with the longest limits first (COST), so that the
    # lanes of a parallel run end together rather than one long program running on alone.
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    _vidorra_test_limits("${entries}" ${ARG_TIMEOUT} "${env}")
    set_tests_properties(${name} PROPERTIES COST ${ARG_TIMEOUT})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    set(gallery_labels ${labels} gallery)
    foreach(function IN LISTS ARG_GALLERY)
        set_tests_properties(${name}_${function} PROPERTIES LABELS "${gallery_labels}")
    endforeach()
    # A test on the harness's desktop or its sound server gets one of the harness's desktops to
    # itself (X server, window manager and sound server): on a shared one it would see another
    # test's windows or hear its tones. tests/common/HarnessDesktop.cpp moves it there.
    if(ARG_DISPLAY OR ARG_SOUND)
        set_tests_properties(${entries} PROPERTIES RESOURCE_GROUPS "desktops:1")
    endif()
    # The entries of one program (its gallery functions) share its home: they take turns.
    set_tests_properties(${entries} PROPERTIES RESOURCE_LOCK "home_${name}")
endfunction()

# vidorra_add_qtest_part(<name> <part> FUNCTIONS <functions...> [TIMEOUT <s>] [RESOURCE_LOCK <locks...>]
#                        [RESOURCE_GROUPS <groups>])
# Some functions of a test program made with SPLIT, run as a ctest entry of their own,
# <name>_<part>, with a home of its own, on a desktop of its own as the program's are, beside the
# program's other entries: a long program then no longer holds one of ctest's lanes alone while the
# other stands empty. The program's own entry runs every function that no part names. TIMEOUT is
# the part's own limit (as vidorra_add_qtest's); RESOURCE_LOCK what it shares with other tests;
# RESOURCE_GROUPS the desktops it takes when not the program's (e.g. "2,desktops:1" for both).
function(vidorra_add_qtest_part name part)
    cmake_parse_arguments(ARG "" "TIMEOUT;RESOURCE_GROUPS" "FUNCTIONS;RESOURCE_LOCK" ${ARGN})
    get_property(apart GLOBAL PROPERTY VIDORRA_APART_${name})
    if(NOT apart OR NOT ARG_FUNCTIONS)
        message(FATAL_ERROR "vidorra_add_qtest_part: ${name} is not made with SPLIT, or the part names no function")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(entry ${name}_${part})
    _vidorra_test_log(${entry} log)
    add_test(NAME ${entry} COMMAND ${name} ${ARG_FUNCTIONS} ${log})
    foreach(function IN LISTS ARG_FUNCTIONS)
        file(APPEND "${apart}" "${function}\n")
    endforeach()
    get_test_property(${name} LABELS labels)
    set(display FALSE)
    if("display" IN_LIST labels)
        set(display TRUE)
    endif()
    _vidorra_test_env(${entry} ${display} env)
    _vidorra_test_limits(${entry} ${ARG_TIMEOUT} "${env}")
    get_test_property(${name} RESOURCE_GROUPS groups)
    if(ARG_RESOURCE_GROUPS)
        set(groups "${ARG_RESOURCE_GROUPS}")
    endif()
    if(groups)
        set_tests_properties(${entry} PROPERTIES RESOURCE_GROUPS "${groups}")
    endif()
    set_tests_properties(${entry} PROPERTIES COST ${ARG_TIMEOUT} LABELS "${labels}"
        RESOURCE_LOCK "home_${entry};${ARG_RESOURCE_LOCK}")
endfunction()
