# Object pool, memory block and reference count tests; some run threads, so also under ThreadSanitizer.
qorcore_test_area(ObjectPool PROPERTIES LABELS threads)
