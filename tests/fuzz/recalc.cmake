# The recalculation over routes, locations and domicile blocks as the input makes them: every
# method, duty limits, rates and rush penalties of any value.
kv_fuzz(recalc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recalc_fuzz.cpp DEPS schedule routes platform_dos
        CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/recalc)
