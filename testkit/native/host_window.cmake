# The host windows and the screen reading that the test helper, the
# benchmark's add-on and the demo's host window share (host_window_* and
# screen_* here): lumerack_host_window, an object library made once for the
# build by whichever of their CMakeLists.txt includes this first. Objects
# rather than an archive: the Windows add-ons bind Node-API through an
# import library that the linker reads before any archive of ours.
if(TARGET lumerack_host_window)
  return()
endif()

if(WIN32)
  add_library(lumerack_host_window OBJECT
    "${CMAKE_CURRENT_LIST_DIR}/host_window_win32.cc"
    "${CMAKE_CURRENT_LIST_DIR}/screen_win32.cc")
  # The screen is read into a Node-API Buffer.
  target_include_directories(lumerack_host_window PRIVATE ${CMAKE_JS_INC})
  target_compile_definitions(lumerack_host_window PUBLIC NAPI_VERSION=8 NAPI_DISABLE_CPP_EXCEPTIONS)
  target_link_libraries(lumerack_host_window PUBLIC user32 gdi32)
else()
  find_library(LUMERACK_XCB_LIBRARY xcb REQUIRED)
  add_library(lumerack_host_window OBJECT
    "${CMAKE_CURRENT_LIST_DIR}/host_window_x11.c"
    "${CMAKE_CURRENT_LIST_DIR}/screen_x11.c")
  target_link_libraries(lumerack_host_window PUBLIC "${LUMERACK_XCB_LIBRARY}")
endif()
target_include_directories(lumerack_host_window PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
if(NOT MSVC)
  target_compile_options(lumerack_host_window PRIVATE -Wall -Wextra)
endif()
