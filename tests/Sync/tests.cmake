# Synchronisation tests: the Windows-object stand-ins, conditions, semaphores and the readers-writer
# mutex; labelled "threads" so that CI also runs them under ThreadSanitizer.
qorcore_test_area(Sync PROPERTIES LABELS threads)
