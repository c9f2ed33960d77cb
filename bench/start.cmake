rut_bench(start SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/start_bench.cpp DEPS rut_render)
add_library(rut_first_swap_probe MODULE ${CMAKE_CURRENT_SOURCE_DIR}/first_swap_probe.cpp)
target_link_libraries(rut_first_swap_probe PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(bench_start PRIVATE RUT_GAME_BINARY="$<TARGET_FILE:ruttrack>"
                           RUT_FIRST_SWAP_PROBE="$<TARGET_FILE:rut_first_swap_probe>")
add_dependencies(bench_start ruttrack rut_first_swap_probe)
