# The graphics kernel's device and printer descriptions, which may be any file of those names.
kv_fuzz(gk_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gk_files_fuzz.cpp DEPS platform_gk
        CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/gk_files)
