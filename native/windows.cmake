# Windows: the window layer is user32 itself; Node-API is bound late through
# a delay-import library of node.exe (module.cc installs the hook), libmpv
# through libmpv-2.dll's import library.
include(${PROJECT_SOURCE_DIR}/cmake/windows-addon.cmake)
lumerack_windows_node_addon(lumerack_mpv)
lumerack_windows_libmpv(lumerack_mpv)
target_link_libraries(lumerack_mpv PRIVATE user32)
