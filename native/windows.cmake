# Windows: the window layer is user32 itself; Node-API is bound late through
# a delay-import library of node.exe (delay_load_hook_win32.cc installs the
# hook), libmpv through libmpv-2.dll's import library.
# The installed package does not ship cmake/: the Windows add-on comes
# prebuilt, cross-compiled in a clone of the repository.
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/cmake/windows-addon.cmake)
  message(FATAL_ERROR "The Windows add-on is cross-compiled on Linux with mingw-w64, for x64 only: "
    "in a clone of the repository, bash scripts/install-win-deps.sh, then npm run build:win.")
endif()
include(${PROJECT_SOURCE_DIR}/cmake/windows-addon.cmake)
lumerack_windows_node_addon(lumerack_mpv HOOK_SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/delay_load_hook_win32.cc")
lumerack_windows_libmpv(lumerack_mpv)
target_link_libraries(lumerack_mpv PRIVATE user32)

# The libmpv loader, lumerack_mpv_loader.node (see libmpv_preload_win32.cc):
# in a folder of its own beside the add-on, loader/, where node-gyp-build,
# which takes any .node in the add-on's folder for the add-on, never sees it.
# It must not import libmpv-2.dll, whose loading by full path is its job.
add_library(lumerack_mpv_loader MODULE libmpv_preload_win32.cc)
target_include_directories(lumerack_mpv_loader PRIVATE ${CMAKE_JS_INC})
target_compile_definitions(lumerack_mpv_loader PRIVATE NAPI_VERSION=8)
target_compile_options(lumerack_mpv_loader PRIVATE -Wall -Wextra -fno-exceptions)
set_target_properties(lumerack_mpv_loader PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/loader$<0:>")
lumerack_windows_node_addon(lumerack_mpv_loader HOOK_SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/delay_load_hook_win32.cc")
