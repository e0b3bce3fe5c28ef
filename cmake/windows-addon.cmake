# Windows (mingw-w64) pieces shared by every .node this project builds:
# the add-on itself and the test helper add-on.
#
#   lumerack_windows_node_addon(<target> [HOOK_SOURCE <file>])
#       Makes <target> a Node-API add-on for Windows: named <target>.node,
#       Node-API bound late through a delay-import library of node.exe, and
#       exporting nothing but the Node-API entry points that
#       native/exports.map lists. HOOK_SOURCE adds the source
#       that defines the delay-load hook; without it one of the target's own
#       sources must define it (see below).
#
#   lumerack_windows_libmpv(<target> [FUNCTIONS <name>...])
#       Links <target> against libmpv-2.dll through an import library made
#       from LUMERACK_MPV_FUNCTIONS (or the FUNCTIONS given: the bench's add-on
#       calls more of libmpv than the add-on does), and puts mpv's headers on
#       its include path without putting the host's /usr/include there.
#
# Why a delay-import library: an add-on that imports from "node.exe" in the
# ordinary way cannot load into electron.exe or a host that embeds
# libnode.dll. The delay-load helper asks __pfnDliNotifyHook2 first, and the
# add-on's hook answers "node.exe" with the module that really holds
# Node-API. mingw's libmingwex.a carries a null __pfnDliNotifyHook2 in an
# object of its own; the add-on's definition wins only if it is in an object
# file given to the linker directly (a target source), never in a static
# library, where the linker would silently take mingw's null one. So every
# .node compiles the hook as one of its own sources, passed as HOOK_SOURCE:
# the add-on and its libmpv loader native/delay_load_hook_win32.cc, the test
# helper a test-only one.

include_guard(GLOBAL)

if(NOT MINGW)
  message(FATAL_ERROR "cmake/windows-addon.cmake supports the mingw-w64 toolchain only")
endif()

set(LUMERACK_MPV_HEADERS_DIR "/usr/include/mpv" CACHE PATH
    "Directory holding mpv's client.h (Debian: libmpv-dev)")

# The libmpv functions the add-on calls; libmpv-2.dll must export all of them.
set(LUMERACK_MPV_FUNCTIONS
    mpv_create
    mpv_initialize
    mpv_terminate_destroy
    mpv_set_option
    mpv_set_option_string
    mpv_set_property_string
    mpv_get_property
    mpv_free
    mpv_command_async
    mpv_set_wakeup_callback
    mpv_wait_event)

if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
endif()

# node-api-headers ships node_api.def (it already holds js_native_api's
# functions). cmake-js passes its path as CMAKE_JS_NODELIB_DEF on Windows;
# otherwise it sits beside the include dir found in CMAKE_JS_INC.
function(_lumerack_find_node_api_def out_var)
  if(CMAKE_JS_NODELIB_DEF AND EXISTS "${CMAKE_JS_NODELIB_DEF}")
    set(${out_var} "${CMAKE_JS_NODELIB_DEF}" PARENT_SCOPE)
    return()
  endif()
  foreach(dir IN LISTS CMAKE_JS_INC)
    if(EXISTS "${dir}/../def/node_api.def")
      get_filename_component(def "${dir}/../def/node_api.def" ABSOLUTE)
      set(${out_var} "${def}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR
    "node_api.def not found: pass -DCMAKE_JS_NODELIB_DEF=<node-api-headers>/def/node_api.def "
    "or put node-api-headers' include dir in CMAKE_JS_INC")
endfunction()

# dlltool runs at configure time. Node-API's .def is made a configure
# dependency, so an update of node-api-headers remakes the library; a change
# to the mpv function list above reconfigures because this file is included.
function(_lumerack_dlltool out_lib)
  execute_process(
    COMMAND "${CMAKE_DLLTOOL}" ${ARGN}
    RESULT_VARIABLE rc
    ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${out_lib}")
    message(FATAL_ERROR "dlltool ${ARGN} failed (${rc}): ${err}")
  endif()
endfunction()

function(_lumerack_node_api_delaylib)
  if(TARGET lumerack_node_api_delay)
    return()
  endif()
  _lumerack_find_node_api_def(def)
  set(lib "${CMAKE_BINARY_DIR}/lumerack-windows/libnode_api_delay.a")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/lumerack-windows")
  _lumerack_dlltool("${lib}"
    --dllname node.exe --def "${def}" --output-delaylib "${lib}")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${def}")
  add_library(lumerack_node_api_delay STATIC IMPORTED GLOBAL)
  set_target_properties(lumerack_node_api_delay PROPERTIES IMPORTED_LOCATION "${lib}")
endfunction()

# The Node-API entry points, from the global: list of native/exports.map
# (the Linux link's version script): the one list of them, which
# scripts/lib/node-api-entry-points.js reads for the checks and the tests.
# A cache entry: the include guard skips this file in later directories,
# where a plain variable set here would be empty.
set(LUMERACK_EXPORTS_MAP "${CMAKE_CURRENT_LIST_DIR}/../native/exports.map" CACHE INTERNAL "")
function(_lumerack_node_api_entry_points out_var)
  file(READ "${LUMERACK_EXPORTS_MAP}" map)
  string(REGEX MATCH "global:[^:]*local:" global "${map}")
  # The same entries as the script takes: names that end in ";".
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[ \t\r\n]*;" names "${global}")
  list(TRANSFORM names REPLACE "[ \t\r\n]*;$" "")
  if(NOT names)
    message(FATAL_ERROR "${LUMERACK_EXPORTS_MAP} names no entry points before local:")
  endif()
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${LUMERACK_EXPORTS_MAP}")
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

function(lumerack_windows_node_addon target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HOOK_SOURCE" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lumerack_windows_node_addon(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  _lumerack_node_api_delaylib()

  if(arg_HOOK_SOURCE)
    if(NOT EXISTS "${arg_HOOK_SOURCE}")
      message(FATAL_ERROR "delay-load hook ${arg_HOOK_SOURCE} not found")
    endif()
    target_sources(${target} PRIVATE "${arg_HOOK_SOURCE}")
  endif()

  # An explicit export list, so ld never falls back to exporting every
  # symbol of the add-on and its static runtime. A dllexport *definition*
  # still exports itself whatever the list says (mpv/client.h's dllexport
  # declarations do not), so scripts/build-win.js checks the export table
  # after each build.
  _lumerack_node_api_entry_points(entry_points)
  list(JOIN entry_points "\n  " exports)
  set(def "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.def")
  file(CONFIGURE OUTPUT "${def}" CONTENT "EXPORTS\n  ${exports}\n")
  target_sources(${target} PRIVATE "${def}")

  target_link_libraries(${target} PRIVATE lumerack_node_api_delay)
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".node")
endfunction()

# An import library of libmpv-2.dll that exports `functions`, as the
# imported target `name`.
function(_lumerack_libmpv_import_lib name functions)
  if(TARGET ${name})
    return()
  endif()
  if(NOT EXISTS "${LUMERACK_MPV_HEADERS_DIR}/client.h")
    message(FATAL_ERROR
      "${LUMERACK_MPV_HEADERS_DIR}/client.h not found (apt-get install libmpv-dev)")
  endif()

  # A copy of mpv's headers, so the cross build sees mpv/client.h and not
  # the rest of the host's /usr/include.
  set(include_dir "${CMAKE_BINARY_DIR}/lumerack-windows/mpv-include")
  file(GLOB headers "${LUMERACK_MPV_HEADERS_DIR}/*.h")
  file(COPY ${headers} DESTINATION "${include_dir}/mpv")

  list(JOIN functions "\n  " exports)
  set(def "${CMAKE_BINARY_DIR}/lumerack-windows/${name}.def")
  file(CONFIGURE OUTPUT "${def}" CONTENT "LIBRARY libmpv-2.dll\nEXPORTS\n  ${exports}\n")
  set(lib "${CMAKE_BINARY_DIR}/lumerack-windows/${name}.dll.a")
  _lumerack_dlltool("${lib}" --dllname libmpv-2.dll --def "${def}" --output-lib "${lib}")

  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES
    IMPORTED_LOCATION "${lib}"
    INTERFACE_INCLUDE_DIRECTORIES "${include_dir}")
endfunction()

function(lumerack_windows_libmpv target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FUNCTIONS")
  if(arg_FUNCTIONS)
    _lumerack_libmpv_import_lib(lumerack_libmpv_${target} "${arg_FUNCTIONS}")
    target_link_libraries(${target} PRIVATE lumerack_libmpv_${target})
  else()
    _lumerack_libmpv_import_lib(lumerack_libmpv "${LUMERACK_MPV_FUNCTIONS}")
    target_link_libraries(${target} PRIVATE lumerack_libmpv)
  endif()
endfunction()
