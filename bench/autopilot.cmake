# The smoke run never races the peer game: that bench needs it installed and runs for minutes.
rut_bench(autopilot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/autopilot_bench.cpp DEPS Threads::Threads
          SMOKE_ARGS --benchmark_filter=-BM_AgainstThePeerRacingGame)
target_compile_definitions(bench_autopilot PRIVATE RUT_GAME_BINARY="$<TARGET_FILE:ruttrack>")
add_dependencies(bench_autopilot ruttrack)
