# Thread tests: the mutex and its scope lock, conditions, semaphores, the readers-writer mutex and
# threads; labelled "threads" so that CI also runs them under ThreadSanitizer. With the probe
# program that kills threads and then shuts the library down.
qorcore_test_area(Threads PROPERTIES LABELS threads)
qorcore_probe(qorcore_kill_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/KillProbe.cpp
  FOR qorcore_tests_threads DEFINE KILL_PROBE)
