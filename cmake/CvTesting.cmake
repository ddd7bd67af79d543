# cv_add_test(NAME SOURCES a.cpp ... LIBS lib ... [DISPLAY offscreen|xvfb|tray|wm|dbus|a11y|wayland] [TIMEOUT s])
# Builds one QtTest executable and registers it with CTest. Every run gets a
# throwaway HOME (tests/run-test.sh), so no test touches the real user's files.
#   offscreen (default): widget tests on Qt's offscreen platform
#   xvfb:  a private Xvfb server without a system tray
#   tray:  a private Xvfb server with trayer as the system tray
#   wm:    the same with openbox as the window manager
#   dbus:  a private Xvfb server and a private D-Bus session bus, nothing else
#   a11y:  wm on a private session bus that starts the accessibility bus on demand
#   wayland: dbus plus weston nested in the X server, a Wayland session
function(cv_add_test NAME)
  cmake_parse_arguments(T "" "DISPLAY;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_DISPLAY)
    set(T_DISPLAY offscreen)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${NAME} ${T_SOURCES})
  target_link_libraries(${NAME} PRIVATE Qt6::Test cv_testsupport ${T_LIBS})
  add_test(NAME ${NAME}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/run-test.sh ${T_DISPLAY} $<TARGET_FILE:${NAME}>)
  set_tests_properties(${NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "CV_BIN_DIR=${CMAKE_BINARY_DIR}/bin;CV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
