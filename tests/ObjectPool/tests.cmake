# Object pool and memory block tests; some run threads, so also under ThreadSanitizer.
qorcore_test_area(ObjectPool PROPERTIES LABELS threads)
