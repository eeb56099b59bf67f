# Alerts tests, also run under ThreadSanitizer.
qorcore_test_area(Alerts PROPERTIES LABELS threads)
