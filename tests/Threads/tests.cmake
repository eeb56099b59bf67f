# Thread tests: the mutex and its scope lock, conditions, semaphores and the readers-writer mutex;
# labelled "threads" so that CI also runs them under ThreadSanitizer.
qorcore_test_area(Threads PROPERTIES LABELS threads)
