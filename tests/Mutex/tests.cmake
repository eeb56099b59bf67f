# Mutex tests, also run under ThreadSanitizer.
qorcore_test_area(Mutex PROPERTIES LABELS threads)
