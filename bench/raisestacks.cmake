# bench_raisestacks has its own main (it times the first capture) and the provider beside it.
get_target_property(raisestacks_libraries bench_raisestacks LINK_LIBRARIES)
list(REMOVE_ITEM raisestacks_libraries benchmark::benchmark_main)
set_target_properties(bench_raisestacks PROPERTIES LINK_LIBRARIES "${raisestacks_libraries}")
target_link_libraries(bench_raisestacks PRIVATE ${CMAKE_DL_LIBS})
qorcore_copy_debughelp(bench_raisestacks)
# Line information for this program's frames: without it the walk shows none of them.
target_compile_options(bench_raisestacks PRIVATE -g)
