# The program itself; included last so that every module target exists.
add_executable(carrowvane-tray WIN32 ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(carrowvane-tray PRIVATE cv_app cv_tray cv_i18n cv_resources cv_platform Qt6::Widgets)
target_compile_definitions(carrowvane-tray PRIVATE CV_DESKTOP_ID="${CV_DESKTOP_ID}")
