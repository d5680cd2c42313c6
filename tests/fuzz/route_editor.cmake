# Keys and clicks through the route editor on a small route file: no crash, no damaged route.
kv_fuzz(route_editor SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/route_editor_fuzz.cpp DEPS routes_ui
        CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/route_editor)
