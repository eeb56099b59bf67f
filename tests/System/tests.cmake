# System facts, also run under ThreadSanitizer.
qorcore_test_area(System PROPERTIES LABELS threads)
